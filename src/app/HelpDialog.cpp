/*
 * Writes the help and About texts and opens the windows that show them. ShowHelp asks ReadmePath
 * for the README, hands the path to HelpText and puts the resulting HTML into a label; its About
 * button leads to ShowAbout, which shows AboutText over the help. Nothing is kept between calls,
 * so each call builds a new window and looks for the README again.
 */
#include "HelpDialog.h"

#include "AppInfo.h"
#include "OrvaloVersion.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

// Tries the places in order and takes the first that is a file, so an installed README wins over
// the one in the source tree. The application object must exist before the call, as the program's
// folder comes from it.
QString ReadmePath()
{
    const QDir dirProgram(QCoreApplication::applicationDirPath());
    // The first place is relative to the program's folder: a program in /usr/bin looks for
    // /usr/bin/../share/doc/orvalo/README.md. The second is put together at compile time.
    const QStringList strCandidates = {
        dirProgram.absoluteFilePath(QStringLiteral("../share/doc/orvalo/README.md")),
        QStringLiteral(ORVALO_SOURCE_DIR "/README.md"),
    };
    // A folder of that name does not count. cleanPath takes out the "..", so the path above is
    // returned as /usr/share/doc/orvalo/README.md.
    for (const QString& strPath : strCandidates)
        if (QFileInfo(strPath).isFile())
            return QDir::cleanPath(strPath);
    return {};
}

// The text is HTML, so a literal > is written as an entity. The shortcuts and menu names are plain
// words here, tied to no action: whoever changes one in the program must change it here too.
QString HelpText(const QString& strReadme)
{
    QString s = QStringLiteral(
        "<p><b>First steps</b></p>"
        "<ol>"
        "<li>Choose the port the instrument is on in the port list (right-click it, or "
        "Ctrl+Shift+P, for <i>Serial Ports\u2026</i> to put a USB adapter behind an entry).</li>"
        "<li>Choose the measurement type and fill in the fields; tick <i>Ia &gt; 20 mA</i> or "
        "<i>Is &gt; 5 mA</i> for large currents, and set the axes to match.</li>"
        "<li><i>Turn on Filament</i>, let the tube warm up, then <i>Measure Curve</i>.</li>"
        "<li>Save Data (Ctrl+S) writes the points to a .ovd file, Export CSV\u2026 in the plot's "
        "menu to a CSV file for spreadsheets; Save Plot As (Ctrl+Shift+S) "
        "and Copy Plot (Ctrl+Shift+C) give the picture. Store keeps a measurement and Recall "
        "draws it over the next; Open Data (Ctrl+O) draws a saved file over the curves for "
        "comparison.</li>"
        "<li>Curve Analysis (Ctrl+Shift+R) gives gm, ra and \u00b5 at an operating point, the "
        "match of two tubes and a tube model for SPICE.</li>"
        "<li>Curves (Ctrl+Shift+V) shows the current run, the stored set and any number of "
        "data files side by side, each named in the legend (click an entry to hide it), with "
        "zoom (wheel, right-drag), pan (drag), a readout under the cursor and export.</li>"
        "<li>Keep in Library\u2026 (Ctrl+Shift+K) keeps a finished measurement in the tube "
        "library with its type, label and note; Tube Library (Ctrl+Shift+L) lists the kept "
        "tubes, sorts them into matched pairs or quads and prints reports, certificates and box "
        "labels.</li>"
        "<li>Bias Test\u2026 (Ctrl+Shift+B) finds the grid voltage that gives the anode current "
        "asked at Va, waits until the current settles and reads gm and ra there. "
        "Protection\u2026 (Ctrl+Shift+T) sets the limits runs keep to: Pa max, Pg2 max, Ia max, "
        "soft start, warm-up, auto-range and the safe idle after a run.</li>"
        "<li>Lot Session\u2026 (Ctrl+Shift+G) sorts a lot: a recipe, then Space (or Enter) a "
        "tube, each kept in the Tube Library with the next label and matched into pairs or "
        "quads as it goes; Ctrl+Z undoes the last tube.</li>"
        "</ol>"
        "<p>The plot's menu: right-click it, or the Menu key or Shift+F10. F1 shows this help. "
        "Ctrl+Q closes the program; with the filament on it asks first.</p>"
        "<p>Without the instrument, start <tt>orvalo --simulate</tt>.</p>");
    // An empty path means that no README was found; the help then names it without a place. A path
    // that was found is escaped, since a folder name with & or < would otherwise be read as
    // markup.
    if (strReadme.isEmpty())
        s += QStringLiteral("<p>The README of the program's sources describes every step, the "
                            "data file and serial troubleshooting.</p>");
    else
        s += QStringLiteral("<p>The README describes every step, the data file and serial "
                            "troubleshooting:<br><tt>%1</tt></p>")
                 .arg(QDir::toNativeSeparators(strReadme).toHtmlEscaped());
    return s;
}

QString AboutText()
{
    // One arg call fills all three markers in a single pass, so a percent marker inside the
    // licence text would not be replaced in its turn.
    return QStringLiteral("<p><b>Orvalo %1</b></p>"
                          "<p>The front end of the Orvalo, which measures the static "
                          "characteristics of vacuum tubes.</p>"
                          "<p>Licence: %2.</p>"
                          "<p>Qt %3</p>")
        .arg(QString::fromLatin1(OrvaloVersion), LicenceText().toHtmlEscaped(),
             QString::fromLatin1(qVersion()));
}

QDialog* ShowHelp(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dlgHelp"));
    dialog->setWindowTitle(QStringLiteral("Orvalo Help"));
    // The returned pointer is valid only until the dialog is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* lblText = new QLabel(HelpText(ReadmePath()), dialog);
    lblText->setObjectName(QStringLiteral("lblHelp"));
    lblText->setTextFormat(Qt::RichText);
    lblText->setWordWrap(true);
    // Lets the README's path be selected and copied.
    lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A word-wrapped label has no natural width; the minimum keeps the long list from becoming a
    // narrow column.
    lblText->setMinimumWidth(420);
    layout->addWidget(lblText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The action role neither accepts nor rejects, so the help stays open behind the About box.
    QPushButton* btnAbout =
        buttons->addButton(QStringLiteral("&About Orvalo"), QDialogButtonBox::ActionRole);
    // The help is the About box's parent, so the box is deleted with it at the latest.
    QObject::connect(btnAbout, &QPushButton::clicked, dialog, [dialog] { ShowAbout(dialog); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Enter closes the help instead of pressing the About button.
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    dialog->open();
    return dialog;
}

QDialog* ShowAbout(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Orvalo"), AboutText(),
                                QMessageBox::Ok, parent);
    // The object name lets the box be found among its parent's children.
    box->setObjectName(QStringLiteral("msgAbout"));
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}
