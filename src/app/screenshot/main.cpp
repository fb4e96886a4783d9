// orvalo-screenshot: the real window against the simulated instrument, one measurement, and
// the window grabbed to a PNG. Meant for the offscreen platform (scripts/screenshot).
//
//   orvalo-screenshot OUTPUT.png [--tube NAME] [--type N] [--start V] [--stop V]
//                     [--intervals N] [--steps "V V ..."] [--const1 V] [--preset N]
//                     [--save-data FILE.ovd]
#include "Form1.h"
#include "QtSerialPort.h"
#include "SimulatorLaunch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

namespace
{
// The real window, except that a warning is printed and remembered instead of waiting in a
// modal box that nobody can dismiss.
class ShotForm : public Form1
{
public:
    using Form1::Form1;
    int intWarnings = 0;
    QString strDataFile; // the answer of the data file's save dialog
    void ShowWarning(const QString& strMessage) override
    {
        ++intWarnings;
        QTextStream(stderr) << "orvalo-screenshot: warning: " << strMessage << Qt::endl;
    }
    QString AskSaveFileName(const QString&, const QString&) override { return strDataFile; }
};

// Types the text into the field and commits it with Enter, as the user does.
void Enter(Form1& form, Ctl ctl, const QString& strText)
{
    auto* txt = qobject_cast<QLineEdit*>(form.Widget(ctl));
    txt->setFocus();
    txt->setText(strText);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(txt, &press);
}

void Click(Form1& form, Ctl ctl)
{
    qobject_cast<QAbstractButton*>(form.Widget(ctl))->click();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
    const QCommandLineOption optTube(QStringLiteral("tube"), QStringLiteral("Simulated tube."),
                                     QStringLiteral("name"), QStringLiteral("EL34"));
    const QCommandLineOption optType(QStringLiteral("type"), QStringLiteral("Measurement type."),
                                     QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption optStart(QStringLiteral("start"), QStringLiteral("Sweep start."),
                                      QStringLiteral("volts"), QStringLiteral("60"));
    const QCommandLineOption optStop(QStringLiteral("stop"), QStringLiteral("Sweep stop."),
                                     QStringLiteral("volts"), QStringLiteral("400"));
    const QCommandLineOption optIntervals(QStringLiteral("intervals"),
                                          QStringLiteral("Number of intervals."),
                                          QStringLiteral("n"), QStringLiteral("17"));
    const QCommandLineOption optSteps(QStringLiteral("steps"), QStringLiteral("Stepping values."),
                                      QStringLiteral("list"), QStringLiteral("-4 -8 -12 -16 -20"));
    const QCommandLineOption optConst1(QStringLiteral("const1"), QStringLiteral("Const1."),
                                       QStringLiteral("volts"), QStringLiteral("200"));
    const QCommandLineOption optPreset(QStringLiteral("preset"),
                                       QStringLiteral("Axis preset 1..3, 0 for none."),
                                       QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption optData(QStringLiteral("save-data"),
                                     QStringLiteral("Also save the measured points (.ovd)."),
                                     QStringLiteral("file"));
    parser.addOptions({optTube, optType, optStart, optStop, optIntervals, optSteps, optConst1,
                       optPreset, optData});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        err << "orvalo-screenshot: give one output file" << Qt::endl;
        return 2;
    }
    const QString strOutput = parser.positionalArguments().constFirst();

    QString strDevice, strError;
    if (!LaunchSimulator(parser.value(optTube), &app, strDevice, strError)) {
        err << "orvalo-screenshot: " << strError << Qt::endl;
        return 1;
    }
    ComDevices strDevices{strDevice, QString(), QString(), QString()};
    ShotForm form(std::make_unique<QtSerialPort>(), strDevices);
    form.Form_Load();
    form.ShowWindow();
    QCoreApplication::processEvents();

    qobject_cast<QComboBox*>(form.Widget(Ctl::cboMeasType))
        ->setCurrentIndex(parser.value(optType).toInt());
    Enter(form, Ctl::txtMeasStart, parser.value(optStart));
    Enter(form, Ctl::txtMeasStop, parser.value(optStop));
    Enter(form, Ctl::txtMeasNintv, parser.value(optIntervals));
    Enter(form, Ctl::txtVar2, parser.value(optSteps));
    Enter(form, Ctl::txtConst1, parser.value(optConst1));
    form.Widget(Ctl::cmdMeasStart)->setFocus(); // the last field commits on leaving too
    const int intPreset = parser.value(optPreset).toInt();
    if (intPreset >= 1 && intPreset <= 3)
        Click(form, intPreset == 1   ? Ctl::cmdPreset1
                    : intPreset == 2 ? Ctl::cmdPreset2
                                     : Ctl::cmdPreset3);
    // Currents above 20 mA and 5 mA need the high anode and screen ranges.
    form.SetChecked(Ctl::chkIa20mA, true);
    form.SetChecked(Ctl::chkIs5mA, true);

    Click(form, Ctl::cmdMeasStart); // Turn on Filament
    Click(form, Ctl::cmdMeasStart); // Measure Curve: returns when the run has ended
    QCoreApplication::processEvents();

    if (form.intWarnings > 0 || form.State().run.intRunState != RunFilamentOn) {
        err << "orvalo-screenshot: the measurement did not end normally" << Qt::endl;
        return 1;
    }
    if (parser.isSet(optData)) {
        form.strDataFile = parser.value(optData);
        Click(form, Ctl::cmdSave);
        if (form.intWarnings > 0)
            return 1;
    }
    if (!form.grab().save(strOutput, "PNG")) {
        err << "orvalo-screenshot: " << strOutput << " could not be written" << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << strOutput << Qt::endl;
    return 0;
}
