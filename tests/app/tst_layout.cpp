// The window's layout against the design tables, in twips as designed (15 twips = 1 pixel).
#include "FormLayout.h"
#include "PlotView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace
{
// Picks the branch of the type check in controls(). Label, Boxed and Line all expect a QLabel, but
// Boxed and Line also expect a plain one-pixel box around it. Check and BoxOnly both expect a
// QCheckBox; the BoxOnly rows have an empty caption, as a separate label carries the text.
enum Kind { Frame, Label, Boxed, Line, Text, Button, Check, BoxOnly, List, Surface };
// Left, Right and Centre can be met only by a QLabel or QLineEdit, the two types Horizontal()
// reads. Any skips the check, so rows for frames, buttons, check boxes and lists must use it.
enum Align { Left, Right, Centre, Any };

// One line of the design tables. The rows are written as brace lists, so the order of the fields
// here must match the order of the values in DesignRows(). The strings are bare pointers that the
// row does not own; whatever they point to must outlive it.
struct Row {
    const char* name;
    Kind kind;
    // UTF-8 text compared with what Caption() returns: a title, a label or button text, or the
    // contents of an edit field. It stays empty for a combo box, for which Caption() has no text
    // to give.
    const char* caption;
    // Object name of the direct parent, not just of some ancestor. x and y count from that
    // parent's corner, so a control moved to another frame needs new coordinates as well.
    const char* frame;
    int x, y, w, h; // twips, relative to the frame (the window for a frame)
    double points;  // 0: no font of its own
    Align align;
    // False means explicitly hidden, as lblInProgress is at the start. It does not say whether the
    // widget is on screen.
    bool shown;
    // Initial tick, read for Check and BoxOnly rows and ignored for the other kinds.
    bool ticked;
};

QRect Pixels(int x, int y, int w, int h)
{
    return QRect(qRound(x / 15.0), qRound(y / 15.0), qRound(w / 15.0), qRound(h / 15.0));
}

// The three frames of the window and every control in them, as the design tables list them;
// the set-point and result blocks follow from their placement rules.
QList<Row> DesignRows()
{
    QList<Row> rows = {
        {"frmSetup", Frame, "Measurement Set-Up", "Form1", 120, 120, 5895, 5055, 9.75, Any, true,
         false},
        {"frmCommunication", Frame, "Communication", "Form1", 120, 5160, 5895, 3735, 9.75, Any,
         true, false},
        {"frmGraph", Frame, "Curve Output", "Form1", 6120, 120, 8055, 8775, 9.75, Any, true, false},
        {"lblSelectMeasType", Label, "Select Measurement type:", "frmSetup", 1080, 360, 4095, 255,
         9.75, Left, true, false},
        {"cboMeasType", List, "", "frmSetup", 1080, 720, 4335, 360, 9.75, Any, true, false},
        {"lblMeasStart", Label, "Start", "frmSetup", 1320, 1320, 735, 375, 9.75, Left, true, false},
        {"lblMeasStop", Label, "Stop", "frmSetup", 2520, 1320, 855, 375, 9.75, Left, true, false},
        {"lblMeasNsteps", Label, "Nintervals", "frmSetup", 3600, 1320, 1215, 615, 9.75, Left, true,
         false},
        {"lblNameVar1", Label, "Vgs", "frmSetup", 120, 1800, 855, 495, 9.75, Right, true, false},
        {"txtMeasStart", Text, "", "frmSetup", 1080, 1680, 975, 375, 9.75, Right, true, false},
        {"txtMeasStop", Text, "", "frmSetup", 2400, 1680, 975, 375, 9.75, Right, true, false},
        {"txtMeasNintv", Text, "", "frmSetup", 3600, 1680, 975, 375, 9.75, Right, true, false},
        {"chkMeasLog", BoxOnly, "", "frmSetup", 4800, 1800, 255, 255, 8.25, Any, true, false},
        {"lblMeasLog", Label, "log", "frmSetup", 5160, 1800, 495, 375, 9.75, Left, true, false},
        {"lblMeasSteppingVariable", Label, "Stepping Variable (e.g: 50 100 150 200):", "frmSetup",
         1080, 2280, 4215, 615, 9.75, Left, true, false},
        {"lblNameVar2", Label, "Va", "frmSetup", 120, 2760, 735, 375, 9.75, Right, true, false},
        {"txtVar2", Text, "", "frmSetup", 1080, 2640, 4335, 375, 9.75, Left, true, false},
        {"lblMeasConstants", Label, "Constants:", "frmSetup", 1080, 3240, 1335, 375, 9.75, Left,
         true, false},
        {"lblNameConst1", Label, "Vs", "frmSetup", 240, 3720, 615, 375, 9.75, Right, true, false},
        {"txtConst1", Text, "", "frmSetup", 1080, 3600, 975, 375, 9.75, Right, true, false},
        {"lblNameConst2", Label, "Vf", "frmSetup", 2040, 3720, 495, 375, 9.75, Right, true, false},
        {"txtConst2", Text, "", "frmSetup", 2760, 3600, 975, 375, 9.75, Right, true, false},
        {"chkIa20mA", BoxOnly, "", "frmSetup", 4200, 3360, 255, 195, 8.25, Any, true, false},
        {"lblIa20mA", Label, "Ia  >  20 mA", "frmSetup", 4440, 3360, 1215, 495, 9.75, Left, true,
         false},
        {"chkIs5mA", BoxOnly, "", "frmSetup", 4200, 3840, 255, 195, 8.25, Any, true, false},
        {"lblIs5mA", Label, "Is  >  5 mA", "frmSetup", 4440, 3840, 1095, 495, 9.75, Left, true,
         false},
        {"lblDelay", Label, "Delay", "frmSetup", 360, 4440, 975, 375, 9.75, Left, true, false},
        {"txtDelay", Text, "", "frmSetup", 1080, 4320, 975, 375, 9.75, Right, true, false},
        {"cmdMeasStart", Button, "Turn on Filament", "frmSetup", 2400, 4320, 1815, 375, 9.75, Any,
         true, false},
        {"lblInProgress", Label, "Measuring!", "frmSetup", 2520, 4320, 1455, 495, 13.5, Centre,
         false, false},
        {"cmdMeasStop", Button, "Abort !", "frmSetup", 4440, 4320, 1095, 375, 9.75, Any, true,
         false},
        {"lblVa_1", Label, "Va", "frmCommunication", 360, 360, 255, 495, 9.75, Right, true, false},
        {"lblVs", Label, "Vs", "frmCommunication", 1560, 360, 255, 735, 9.75, Right, true, false},
        {"lblVg", Label, "Vg", "frmCommunication", 2760, 360, 255, 495, 9.75, Right, true, false},
        {"lblVf_0", Label, "Vf", "frmCommunication", 3960, 360, 255, 255, 9.75, Left, true, false},
        {"lblVal", Label, "value", "frmCommunication", 5160, 360, 495, 255, 8.25, Left, true,
         false},
        {"lblint", Label, "integer", "frmCommunication", 5160, 720, 615, 255, 8.25, Left, true,
         false},
        {"lblHex", Label, "hex", "frmCommunication", 5160, 1080, 615, 255, 8.25, Left, true, false},
        {"lblSend", Label, "Send", "frmCommunication", 120, 1440, 495, 255, 8.25, Left, true,
         false},
        {"lblStringSend", Line, "", "frmCommunication", 720, 1440, 1815, 255, 8.25, Left, true,
         false},
        {"cboComNumber", List, "", "frmCommunication", 2760, 1440, 975, 315, 8.25, Any, true,
         false},
        {"cmdCloseCom", Button, "Close", "frmCommunication", 3960, 1440, 735, 375, 9.75, Any, true,
         false},
        {"cmdEsc", Button, "esc", "frmCommunication", 4800, 1440, 735, 375, 9.75, Any, true, false},
        {"lblReceived", Label, "Echo", "frmCommunication", 120, 1920, 495, 255, 8.25, Left, true,
         false},
        {"lblStringEcho", Line, "", "frmCommunication", 720, 1920, 1815, 255, 8.25, Left, true,
         false},
        {"lblStat", Boxed, "--", "frmCommunication", 2760, 1920, 375, 255, 8.25, Centre, true,
         false},
        {"lblResult", Label, "=  Status Byte", "frmCommunication", 3240, 1920, 1455, 255, 9.75,
         Left, true, false},
        {"chkDebug", Check, "debug", "frmCommunication", 4680, 1920, 975, 255, 9.75, Any, true,
         false},
        {"lblVa1", Label, "Va1", "frmCommunication", 240, 2260, 375, 255, 8.25, Centre, true,
         false},
        {"lblVa2", Label, "Va2", "frmCommunication", 840, 2260, 615, 255, 8.25, Centre, true,
         false},
        {"lblVs1", Label, "Vs1", "frmCommunication", 1800, 2260, 495, 255, 8.25, Left, true, false},
        {"lblVs2", Label, "Vs2", "frmCommunication", 2400, 2260, 375, 255, 8.25, Left, true, false},
        {"lblVa_0", Label, "Va", "frmCommunication", 3240, 2260, 375, 255, 8.25, Left, true, false},
        {"lblVss", Label, "Vs", "frmCommunication", 3840, 2260, 375, 255, 8.25, Centre, true,
         false},
        {"lblVminP", Label, "Vminp", "frmCommunication", 4560, 2260, 495, 255, 8.25, Centre, true,
         false},
        {"lblVmin", Label, "Vmin", "frmCommunication", 5160, 2260, 615, 255, 8.25, Centre, true,
         false},
        {"picScreen", Surface, "", "frmGraph", 240, 360, 7500, 4935, 0, Any, true, false},
        {"lblMin", Label, "Min.", "frmGraph", 1725, 5400, 1005, 345, 9.75, Centre, true, false},
        {"lblMax", Label, "Max.", "frmGraph", 2880, 5385, 1005, 345, 9.75, Centre, true, false},
        {"lblNmajor", Label, "major ticks", "frmGraph", 4800, 5400, 1005, 345, 9.75, Centre, true,
         false},
        {"lblNminor", Label, "minor ticks", "frmGraph", 5880, 5385, 1005, 345, 9.75, Centre, true,
         false},
        {"lblXaxis", Label, "X-Axis", "frmGraph", 720, 5850, 975, 375, 9.75, Centre, true, false},
        {"txtXmin", Text, "", "frmGraph", 1680, 5760, 975, 375, 9.75, Right, true, false},
        {"txtXmax", Text, "", "frmGraph", 2880, 5760, 975, 375, 9.75, Right, true, false},
        {"lblXunit", Label, "(V)", "frmGraph", 4200, 5850, 375, 375, 9.75, Left, true, false},
        {"txtXmajor", Text, "", "frmGraph", 5040, 5760, 615, 375, 9.75, Right, true, false},
        {"txtXminor", Text, "", "frmGraph", 6120, 5760, 615, 375, 9.75, Right, true, false},
        {"lblYaxis", Label, "Y-Axis", "frmGraph", 840, 6360, 735, 255, 9.75, Centre, true, false},
        {"txtYmin", Text, "", "frmGraph", 1680, 6360, 975, 375, 9.75, Right, true, false},
        {"txtYmax", Text, "", "frmGraph", 2880, 6360, 975, 375, 9.75, Right, true, false},
        {"lblYunit", Label, "(mA)", "frmGraph", 4200, 6450, 615, 375, 9.75, Left, true, false},
        {"txtYmajor", Text, "", "frmGraph", 5040, 6360, 615, 375, 9.75, Right, true, false},
        {"txtYminor", Text, "", "frmGraph", 6120, 6360, 615, 375, 9.75, Right, true, false},
        {"lblShow", Label, "Show", "frmGraph", 240, 6480, 1215, 255, 9.75, Left, true, false},
        {"chkIa", Check, "I anode", "frmGraph", 360, 6840, 1095, 375, 9.75, Any, true, true},
        {"chkIs", Check, "I screen", "frmGraph", 360, 7200, 1095, 375, 9.75, Any, true, false},
        {"chkMarker", Check, "Markers", "frmGraph", 360, 7920, 1095, 255, 9.75, Any, true, true},
        {"chkGrid", Check, "Grid", "frmGraph", 360, 8280, 1215, 255, 9.75, Any, true, true},
        {"cmdPreset1", Button, "400 V / 200 mA", "frmGraph", 1680, 6960, 1455, 375, 9.75, Any, true,
         false},
        {"cmdPreset2", Button, "200 V / 10 mA", "frmGraph", 3480, 6960, 1455, 375, 9.75, Any, true,
         false},
        {"cmdPreset3", Button, "200 V / 1 mA", "frmGraph", 5280, 6960, 1455, 375, 9.75, Any, true,
         false},
        {"cmdPreset4", Button, "-60 V / 200 mA", "frmGraph", 1680, 7560, 1455, 375, 9.75, Any, true,
         false},
        {"cmdPreset5", Button, "-20 V / 10 mA", "frmGraph", 3480, 7560, 1455, 375, 9.75, Any, true,
         false},
        {"cmdPreset6", Button, "-10 V / 1 mA", "frmGraph", 5280, 7560, 1455, 375, 9.75, Any, true,
         false},
        {"cmdSave", Button, "Save Data", "frmGraph", 1680, 8160, 1455, 375, 9.75, Any, true, false},
        {"cmdStore", Button, "Store", "frmGraph", 3480, 8160, 1455, 375, 9.75, Any, true, false},
        {"cmdRecall", Button, "Recall", "frmGraph", 5280, 8160, 1455, 375, 9.75, Any, true, false},
    };
    static const char* const electrodes[] = {"Va", "Vs", "Vg", "Vf"};
    static const char* const setpointRows[] = {"lblValue", "lblInteger", "lblString"};
    // Each call appends a new set of names. When the list grows it moves the QByteArray objects
    // but not their characters, so pointers in rows from earlier calls stay valid. Clearing the
    // list here would leave those rows dangling.
    static QList<QByteArray> names; // keeps the generated names alive
    // Set-point block: one column per electrode, 1200 twips apart, and one row per entry of
    // setpointRows, 360 twips apart. For r = 2 and e = 3 the name is lblStringVf at x = 720 + 3600
    // = 4320 and y = 360 + 720 = 1080, which is pixel 288, 72 in the frame.
    for (int r = 0; r < 3; ++r)
        for (int e = 0; e < 4; ++e) {
            names << QByteArray(setpointRows[r]) + electrodes[e];
            rows.append({names.last().constData(), Boxed, "---", "frmCommunication", 720 + 1200 * e,
                         360 + 360 * r, 735, 255, 8.25, Centre, true, false});
        }
    static const char* const resultRows[] = {"lblStr", "lblInt", "lblVal"};
    // Result block: eight columns 720 twips apart, numbered from 1, hence the n - 1 in the x
    // position. For r = 2 and n = 8 the name is lblVal8 at x = 120 + 5040 = 5160 and y = 2520 +
    // 720 = 3240. The number also keeps these names apart from the plain lblVal in the table
    // above.
    for (int r = 0; r < 3; ++r)
        for (int n = 1; n <= 8; ++n) {
            names << QByteArray(resultRows[r]) + QByteArray::number(n);
            rows.append({names.last().constData(), Boxed, "---", "frmCommunication",
                         120 + 720 * (n - 1), 2520 + 360 * r, 615, 255, 8.25, Centre, true, false});
        }
    return rows;
}

QString Caption(QWidget* w)
{
    if (auto* lbl = qobject_cast<QLabel*>(w))
        return lbl->text();
    // The common base class covers push buttons and check boxes alike.
    if (auto* btn = qobject_cast<QAbstractButton*>(w))
        return btn->text();
    if (auto* txt = qobject_cast<QLineEdit*>(w))
        return txt->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w))
        return frame->title();
    // A null string compares equal to the empty caption in the table, so a widget without any text
    // passes.
    return {};
}

// Gives the horizontal part of the alignment, so that a field set to right and vertically centred
// still compares equal to Qt::AlignRight. For any other widget type the result is 0, which matches
// none of the three alignments tested.
Qt::Alignment Horizontal(QWidget* w)
{
    Qt::Alignment a;
    if (auto* lbl = qobject_cast<QLabel*>(w))
        a = lbl->alignment();
    else if (auto* txt = qobject_cast<QLineEdit*>(w))
        a = txt->alignment();
    return a & Qt::AlignHorizontal_Mask;
}
} // namespace

// All tests share one form, built once and never shown. They only read from it; a test that
// changed a control would alter what the later ones see.
class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, and cleanupTestCase() once after the last.
    // The form has no parent, so it must be deleted there, which also deletes the controls placed
    // in it.
    void initTestCase()
    {
        form = new QWidget;
        SetupForm1(form);
    }
    void cleanupTestCase() { delete form; }

    void window()
    {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Orvalo (V1.0)"));
        // 952 by 596 pixels. The minimum and maximum below equal this size, which keeps the user
        // from resizing the window.
        QCOMPARE(form->size(), QSize(14280 / 15, 8940 / 15));
        QCOMPARE(form->minimumSize(), form->size());
        QCOMPARE(form->maximumSize(), form->size());
        // family() returns the name that was asked for, not the font found for it, so this holds
        // on a machine without that font. The font really used is checked in fontSubstitutes().
        QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form->font().pointSizeF(), 8.25);
    }

    void controls_data()
    {
        QTest::addColumn<int>("row");
        const QList<Row> rows = DesignRows();
        // Passes the index, since Row is not a type registered for test data columns. controls()
        // builds the table again and finds the same row because the order is fixed. The control's
        // name serves as the tag, so a failure names the control.
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << i;
    }
    void controls()
    {
        QFETCH(int, row);
        // A copy, because the list returned by DesignRows() is gone at the end of this statement.
        // The strings it points to are literals or sit in the static name list, so they remain.
        const Row r = DesignRows().at(row);
        // Searches the whole tree below the form, so a control in the wrong frame is still found
        // here and then fails on the parent check. QVERIFY2 leaves the test when nothing is found,
        // before w is used.
        QWidget* w = form->findChild<QWidget*>(QLatin1String(r.name));
        QVERIFY2(w, r.name);
        QCOMPARE(w->parentWidget()->objectName(), QLatin1String(r.frame));
        QCOMPARE(w->geometry(), Pixels(r.x, r.y, r.w, r.h));
        // isHidden() reports an explicit hide. isVisible() would be false for every control here,
        // as the form is not shown.
        QCOMPARE(!w->isHidden(), r.shown);
        QCOMPARE(Caption(w), QString::fromUtf8(r.caption));
        // The drawing surface has 0 and skips the font checks.
        if (r.points > 0) {
            QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(w->font().pointSizeF(), r.points);
        }
        switch (r.align) {
        case Left:
            QCOMPARE(Horizontal(w), Qt::AlignLeft);
            break;
        case Right:
            QCOMPARE(Horizontal(w), Qt::AlignRight);
            break;
        case Centre:
            QCOMPARE(Horizontal(w), Qt::AlignHCenter);
            break;
        case Any:
            break;
        }
        switch (r.kind) {
        case Frame:
            QVERIFY(qobject_cast<QGroupBox*>(w));
            break;
        case Label:
        case Boxed:
        case Line: {
            auto* lbl = qobject_cast<QLabel*>(w);
            QVERIFY(lbl);
            // Boxed and Line must have the box shape, and a Label must not.
            const bool blnBorder = r.kind != Label;
            QCOMPARE(lbl->frameShape() == QFrame::Box, blnBorder);
            if (blnBorder) {
                QCOMPARE(lbl->frameShadow(), QFrame::Plain);
                QCOMPARE(lbl->lineWidth(), 1);
            }
            // With automatic detection Qt would render a text that looks like markup as rich text.
            // Plain text shows the characters as they are.
            QCOMPARE(lbl->textFormat(), Qt::PlainText);
            break;
        }
        case Text:
            QVERIFY(qobject_cast<QLineEdit*>(w));
            break;
        case Button:
            QVERIFY(qobject_cast<QPushButton*>(w));
            // In a dialog, an autoDefault button can be pressed by Enter while another field has
            // the focus.
            QVERIFY(!qobject_cast<QPushButton*>(w)->autoDefault());
            break;
        case Check:
        case BoxOnly: {
            auto* chk = qobject_cast<QCheckBox*>(w);
            QVERIFY(chk);
            QCOMPARE(chk->isChecked(), r.ticked);
            // The whole box shows, even in the boxes lower than the style's own.
            QStyleOptionButton opt;
            // Takes over the check box's size and state, from which the style works out where it
            // draws the indicator. The tightest rows are 195 twips high, so there the indicator
            // has to fit in 13 pixels.
            opt.initFrom(chk);
            const QRect box = chk->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, chk);
            QVERIFY2(chk->rect().contains(box),
                     qPrintable(QStringLiteral("%1x%2 box").arg(box.width()).arg(box.height())));
            break;
        }
        case List:
            QVERIFY(qobject_cast<QComboBox*>(w));
            // Limits the choice to the entries in the list, with no free text.
            QVERIFY(!qobject_cast<QComboBox*>(w)->isEditable());
            break;
        case Surface:
            QVERIFY(qobject_cast<PlotView*>(w));
            break;
        }
    }

    // No control beyond the tables, so a stray or misnamed widget shows up here.
    void noOtherControls()
    {
        // Gathers lists rather than sets, so a name used twice makes them differ. A widget without
        // a name adds an empty string and fails too.
        QStringList strExpected;
        for (const Row& r : DesignRows())
            strExpected << QLatin1String(r.name);
        QStringList strFound;
        for (QGroupBox* frame : form->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
            strFound << frame->objectName();
            // Direct children only, since Qt's own widgets may hold inner ones, such as the parts
            // of a combo box, that are not in the tables.
            for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                strFound << w->objectName();
        }
        // Child widgets come in the order the form holds them, not in table order, so both lists
        // are sorted before comparing.
        strExpected.sort();
        strFound.sort();
        QCOMPARE(strFound, strExpected);
    }

    void inProgressIsGrey()
    {
        auto* lbl = form->findChild<QLabel*>(QStringLiteral("lblInProgress"));
        const QColor c = lbl->palette().color(QPalette::WindowText);
        // The colour comes from the application's palette, not from a fixed value. Equal red,
        // green and blue prove it has no tint; black and white would pass that too and are
        // therefore ruled out separately.
        QCOMPARE(c, QApplication::palette().color(QPalette::Dark));
        QCOMPARE(c.red(), c.green());
        QCOMPARE(c.green(), c.blue());
        QVERIFY(c != QColor(Qt::black) && c != QColor(Qt::white));
    }

    void plotBackgroundIsWhite()
    {
        auto* pic = form->findChild<PlotView*>(QStringLiteral("picScreen"));
        // grab() paints the widget into a pixmap even though the form is not on screen. The last
        // corner is taken from the image's own size, because on a scaled display the image has
        // more pixels than the widget's 500 by 329.
        const QImage img = pic->grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(img.pixelColor(img.width() - 1, img.height() - 1), QColor(Qt::white));
    }

    // The design fonts do not exist on Linux; they resolve to their registered look-alikes.
    void fontSubstitutes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("substitute");
        QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                       << "Liberation Sans";
        QTest::newRow("Comic Sans Ms") << "Comic Sans Ms"
                                       << "Comic Neue";
    }
    void fontSubstitutes()
    {
        QFETCH(QString, family);
        QFETCH(QString, substitute);
        QVERIFY(QFont::substitutes(family).contains(substitute, Qt::CaseInsensitive));
        // QFontInfo tells which font was really picked, so this needs the substitute to be
        // installed on the machine running the test. The check before it covers just the
        // registration.
        QCOMPARE(QFontInfo(QFont(family, 12)).family(), substitute);
    }

private:
    // Owned by this class, from initTestCase() to cleanupTestCase().
    QWidget* form = nullptr;
};

// Creates the QApplication that widgets need before any test runs. The moc include has to stay
// after the class, as the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
