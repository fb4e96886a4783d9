#pragma once

#include "MainView.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// A recording MainView for tests: every control is a plain record, warnings are collected instead
// of blocking, and an event log keeps the order of warnings, text changes and repaints.
class FakeView : public MainView
{
public:
    struct Control {
        QString strText;
        bool blnVisible = true;
        bool blnEnabled = true;
        bool blnChecked = false;
        int intIndex = -1;
    };

    std::array<Control, static_cast<size_t>(Ctl::Count)> controls{};
    QStringList warnings;
    QStringList notices;
    QStringList log; // "warn:<text>", "notice:<text>", "text:<name>=<text>", "repaint:<name>",
                     // "catchup", "draw"
    int intDrawCount = 0;
    QString strNextSaveName; // what AskSaveFileName answers
    QString strAskedFolder, strAskedFilter;

    // Called on every warning, after it is recorded.
    std::function<void(const QString&)> onWarning;

    Control& C(Ctl ctl) { return controls[static_cast<size_t>(ctl)]; }
    const Control& C(Ctl ctl) const { return controls[static_cast<size_t>(ctl)]; }

    void ShowWarning(const QString& strMessage) override
    {
        warnings << strMessage;
        log << QStringLiteral("warn:") + strMessage;
        if (onWarning)
            onWarning(strMessage);
    }
    void ShowNotice(const QString& strMessage) override
    {
        notices << strMessage;
        log << QStringLiteral("notice:") + strMessage;
    }
    QString Text(Ctl ctl) const override { return C(ctl).strText; }
    void SetText(Ctl ctl, const QString& strText) override
    {
        C(ctl).strText = strText;
        log << QStringLiteral("text:%1=%2").arg(QLatin1String(CtlName(ctl)), strText);
    }
    bool IsVisible(Ctl ctl) const override { return C(ctl).blnVisible; }
    void SetVisible(Ctl ctl, bool blnVisible) override { C(ctl).blnVisible = blnVisible; }
    void SetEnabled(Ctl ctl, bool blnEnabled) override { C(ctl).blnEnabled = blnEnabled; }
    void SetChecked(Ctl ctl, bool blnChecked) override { C(ctl).blnChecked = blnChecked; }
    int ListIndex(Ctl ctl) const override { return C(ctl).intIndex; }
    void RepaintNow(Ctl ctl) override { log << QStringLiteral("repaint:") + CtlName(ctl); }
    void CatchUpRepaints() override { log << QStringLiteral("catchup"); }
    double dblRepaintDue = -1.0; // what SecondsToRepaint answers
    double SecondsToRepaint() const override { return dblRepaintDue; }
    void RedrawPlot() override
    {
        ++intDrawCount;
        log << QStringLiteral("draw");
    }
    QString AskSaveFileName(const QString& strFolder, const QString& strFilter) override
    {
        strAskedFolder = strFolder;
        strAskedFilter = strFilter;
        return strNextSaveName;
    }

    // Only the log entries that start with the given prefix, prefix removed.
    QStringList Logged(const QString& strPrefix) const
    {
        QStringList out;
        for (const QString& s : log)
            if (s.startsWith(strPrefix))
                out << s.mid(strPrefix.size());
        return out;
    }
};
