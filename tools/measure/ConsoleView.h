#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The window as orvalo-measure has it: no widgets, every control a plain record that the
// set-up's functions read and write as they do the window's. What a user would see goes to the
// progress line instead: each point as it is measured, every warning and notice.
class ConsoleView final : public MainView
{
public:
    // progress: one line for standard error.
    explicit ConsoleView(std::function<void(const QString&)> progress);

    void ShowWarning(const QString& strMessage) override;
    void ShowNotice(const QString& strMessage) override;
    QString Text(Ctl ctl) const override;
    void SetText(Ctl ctl, const QString& strText) override;
    bool IsVisible(Ctl ctl) const override;
    void SetVisible(Ctl ctl, bool blnVisible) override;
    void SetEnabled(Ctl, bool) override {}
    void SetChecked(Ctl ctl, bool blnChecked) override;
    int ListIndex(Ctl ctl) const override;
    void RepaintNow(Ctl) override {}
    void RedrawPlot() override {}
    // Nothing is asked: the data file is named on the command line.
    QString AskSaveFileName(const QString&, const QString&) override { return {}; }

    // The warnings shown so far, in their order.
    const QStringList& Warnings() const { return strWarnings; }
    // Row intRow of m, just measured, on the progress line.
    void TellPoint(const MeasMatrix& m, int intRow);

private:
    struct Control {
        QString strText;
        bool blnVisible = true;
        bool blnChecked = false;
    };
    Control& C(Ctl ctl) { return controls[static_cast<size_t>(ctl)]; }
    const Control& C(Ctl ctl) const { return controls[static_cast<size_t>(ctl)]; }

    std::function<void(const QString&)> progress;
    std::array<Control, static_cast<size_t>(Ctl::Count)> controls{};
    QStringList strWarnings;
};
