#pragma once

#include "Controls.h"

#include <QString>

// The one narrow way from the program's functions to the window: controls, drawing and dialogs.
// Form1 implements it over its widgets; tests implement it with a recorder, so warnings and
// label changes can be asserted in order without a real window. Waiting with the window alive
// is the EventPump's.
class MainView
{
public:
    virtual ~MainView() = default;

    // Modal warning box: exclamation icon, one OK button; returns when it is dismissed.
    virtual void ShowWarning(const QString& strMessage) = 0;
    // A short note that does not wait for an answer (a run goes on meanwhile); outside the
    // window's own controls.
    virtual void ShowNotice(const QString& strMessage) = 0;

    // Caption of a label or button, text of a text field. Setting a field's text from code
    // commits nothing.
    virtual QString Text(Ctl ctl) const = 0;
    virtual void SetText(Ctl ctl, const QString& strText) = 0;

    // Shown or hidden as the program set it (independent of whether the window is on screen).
    virtual bool IsVisible(Ctl ctl) const = 0;
    virtual void SetVisible(Ctl ctl, bool blnVisible) = 0;
    virtual void SetEnabled(Ctl ctl, bool blnEnabled) = 0;

    // Ticks or clears a check box. The functions read the boxes from the state (MeasOptions,
    // PlotOptions), which the window keeps in step with them; SetMeasBox (MeasBoxes.h) sets a
    // box and its field together. Setting from code raises the box's click event only where
    // the window wires one (the plot boxes redraw).
    virtual void SetChecked(Ctl ctl, bool blnChecked) = 0;

    // Selected index of a drop-down list, -1 when nothing is selected.
    virtual int ListIndex(Ctl ctl) const = 0;

    // Repaints one control without waiting for the event loop: at once when the display is
    // due its next frame, otherwise with that frame (at most one painting a frame, always of
    // the latest state).
    virtual void RepaintNow(Ctl ctl) = 0;
    // Paints what is waiting for the display's frame if that frame is due; called where the
    // program has time to spare, such as while a result comes in.
    virtual void CatchUpRepaints() {}
    // Seconds until what waits for the display's frame can be painted; negative when nothing
    // waits.
    virtual double SecondsToRepaint() const { return -1.0; }

    // Redraws the plot on picScreen from the program state.
    virtual void RedrawPlot() = 0;

    // Modal save dialog with an initial folder, one filter ("Orvalo datafile (*.ovd)|*.ovd")
    // and the overwrite prompt; the chosen path, or empty text when cancelled.
    virtual QString AskSaveFileName(const QString& strFolder, const QString& strFilter) = 0;
};
