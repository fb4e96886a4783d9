#pragma once

#include "BiasRun.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "Bias Test…": the target (Va, Ia, Vs for a pentode) typed, the filament voltage shown as the
// window's Vf field gives it, Start, the countdown while the current settles, Stop, and the
// result large. The window runs the test; the dialog only asks for it and shows its progress.
class BiasTestDialog : public QDialog
{
    Q_OBJECT
public:
    // Runs the test on the target's Va, Ia and Vs (the window adds the rest) with the hooks.
    using Runner = std::function<BiasStep(const BiasSetup&, const BiasRunHooks&)>;

    BiasTestDialog(double dblVa, double dblVf, Runner runner, QWidget* parent = nullptr);

    // Start: the fields read, the test run until it ends; the result or why it stopped shown.
    void StartTest();
    bool Running() const { return blnRunning; }
    // Closing while the test runs stops it first, however it is asked for: the dialog is not
    // hidden or deleted while the test's wait runs inside it.
    void reject() override;
    void done(int intResult) override;

private:
    void ShowReading(const BiasTest& test, const BiasReading& reading);
    void ShowStep(const BiasStep& step);

    Runner runner;
    QLineEdit* txtVa = nullptr;
    QLineEdit* txtIa = nullptr;
    QLineEdit* txtVs = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblResult = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    bool blnRunning = false;
    bool blnStopAsked = false;
    bool blnCloseAsked = false;
};

// The result in lines for the dialog: Vg, Ia, gm, ra, µ and the settling time.
QString BiasResultLines(const BiasResult& r);
