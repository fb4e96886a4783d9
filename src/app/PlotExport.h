#pragma once

#include "MainView.h"
#include "PlotImage.h"
#include "PlotState.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class AppSettings;
class QAction;
class QMenu;
class QWidget;

// The plot as a picture outside the window: rendered afresh through DrawPicture at the target
// size, copied to the clipboard or saved as PNG or SVG.

enum class PlotFormat { Png, Svg };

// A PNG and the clipboard image have this many pixels per pixel of the plot on screen.
constexpr int PlotExportScale = 2;

// The save dialog's filters, PNG first.
QString PlotFilterPng();
QString PlotFilterSvg();

// What the save dialog answered: the path (empty when cancelled) and the filter chosen.
struct PlotFileChoice {
    QString strPath;
    QString strFilter;
};

// The plot as an SVG document of sizeScreen pixels at 96 dpi: lines, circles and texts as
// elements of their own.
QByteArray RenderPlotSvg(const PlotState& st, QSize sizeScreen);

// The typed extension (.png, .svg, either case) decides; without one, the chosen filter.
PlotFormat PlotFormatOf(const PlotFileChoice& choice);
// The path to write: as typed, with the format's extension added when the name has none.
QString PlotFilePath(const PlotFileChoice& choice);

// Writes the plot for a screen plot of sizeScreen: a PNG of PlotExportScale times that size,
// or an SVG of that size. The file appears complete or not at all (an earlier file of that
// name stays as it was); on failure strError gives the reason.
bool WritePlotFile(const PlotState& st, const QString& strPath, PlotFormat format, QSize sizeScreen,
                   QString& strError);

// "Save Plot As…": writes the chosen file; a failure shows one warning naming the file and the
// reason. A cancelled dialog does nothing.
void SavePlotAs(const PlotState& st, MainView& view, const PlotFileChoice& choice,
                QSize sizeScreen);

// "Copy Plot": the clipboard receives the plot as an image of PlotExportScale times sizeScreen,
// and as SVG for programs that take drawings.
void CopyPlot(const PlotState& st, QSize sizeScreen);

// The modal save dialog for the plot: PNG and SVG filters, overwrite prompt, the extension of
// the chosen filter added to a name typed without one.
PlotFileChoice PlotFileDialog(QWidget* parent, const QString& strFolder,
                              AppSettings* settings = nullptr);

// The plot's context menu at ptLocal of picScreen, with the actions of exports ("Copy Plot" and
// "Save Plot As…"), then after a separator those of more, in their order; null ones are left
// out. The actions are the caller's (the window's, with their keys) and outlive the menu. It
// deletes itself when closed; returned so that tests can reach its actions.
QMenu* PopUpPlotMenu(QWidget* picScreen, QPoint ptLocal, const QList<QAction*>& exports,
                     const QList<QAction*>& more = {});
