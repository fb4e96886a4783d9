#pragma once

#include "BiasRun.h"
#include "RunSession.h"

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
    // Starts the test on the target's Va, Ia and Vs (the window adds the rest), told its
    // readings and its end through the handlers; false with why not when it cannot start.
    using Runner = std::function<bool(const BiasSetup&, BiasHandlers, std::string& strWhy)>;
    // Stops the test in progress before its next command.
    using Stopper = std::function<void()>;

    BiasTestDialog(double dblVa, double dblVf, Runner runner, Stopper stopper,
                   QWidget* parent = nullptr);

    // Start: the fields read and the test started; the dialog shows its progress and, when it
    // has ended, the result or why it stopped. Returns at once.
    void StartTest();
    bool Running() const { return blnRunning; }
    // Closing while the test runs stops it first, however it is asked for: the dialog closes
    // once the test has ended (its idle sent).
    void reject() override;
    void done(int intResult) override;

private:
    void ShowReading(const BiasTest& test, const BiasReading& reading);
    void ShowStep(const BiasStep& step);

    void Ended(const BiasStep& step);
    void AskStop();

    Runner runner;
    Stopper stopper;
    QLineEdit* txtVa = nullptr;
    QLineEdit* txtIa = nullptr;
    QLineEdit* txtVs = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblResult = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    bool blnRunning = false;
    bool blnCloseAsked = false;
};

// The result in lines for the dialog: Vg, Ia, gm, ra, µ and the settling time.
QString BiasResultLines(const BiasResult& r);
