// One point exchange as a run does it: ComposeMeasString for "10", SndString with echo check,
// RecString of the 34-character result and DeComposeString, with the panel labels updated and
// repainted on real widgets (on the platform QT_QPA_PLATFORM names, offscreen when unset),
// against an instant peer on a pseudo-terminal. The labels are repainted at once on every
// request, or paced to the display's frame as the window does it (RepaintPacer), or not at all.
// Prints the time per point; the 9600-baud line itself would need 72.9 ms.

#include "CommandString.h"
#include "EchoProtocol.h"
#include "PointPanel.h"
#include "PtyPeer.h"
#include "QtSerialPort.h"
#include "RepaintPacer.h"
#include "ResultString.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const QByteArray Result =
    QByteArrayLiteral("000200010000800040") + QByteArrayLiteral("01F200F903000200");

enum class Repaints { AtOnce, Paced, None };

// A window of one label per control: enough of the real panel to measure text changes and
// immediate repaints.
class LabelView final : public MainView
{
public:
    LabelView()
    {
        auto* grid = new QGridLayout(&window);
        for (int c = 0; c < static_cast<int>(Ctl::Count); ++c) {
            labels[c] = new QLabel(QStringLiteral("---"), &window);
            labels[c]->setFrameStyle(QFrame::Box | QFrame::Plain);
            grid->addWidget(labels[c], c / 8, c % 8);
        }
        window.resize(900, 400);
        window.show();
        QApplication::processEvents();
    }
    void ShowWarning(const QString& strMessage) override
    {
        std::fprintf(stderr, "warning: %s\n", qPrintable(strMessage));
        ++intWarnings;
    }
    void ShowNotice(const QString& strMessage) override { ShowWarning(strMessage); }
    QString Text(Ctl ctl) const override { return L(ctl)->text(); }
    void SetText(Ctl ctl, const QString& strText) override { L(ctl)->setText(strText); }
    bool IsVisible(Ctl) const override { return true; }
    void SetVisible(Ctl, bool) override {}
    void SetEnabled(Ctl, bool) override {}
    void SetChecked(Ctl, bool) override {}
    int ListIndex(Ctl ctl) const override { return ctl == Ctl::cboComNumber ? 0 : -1; }
    void RepaintNow(Ctl ctl) override
    {
        if (repaints == Repaints::AtOnce)
            L(ctl)->repaint();
        else if (repaints == Repaints::Paced)
            pacer->Repaint(L(ctl));
    }
    void CatchUpRepaints() override
    {
        if (repaints == Repaints::Paced)
            pacer->PaintIfDue();
    }
    double SecondsToRepaint() const override
    {
        return repaints == Repaints::Paced ? pacer->SecondsToFrame() : -1.0;
    }
    void RedrawPlot() override {}
    QString AskSaveFileName(const QString&, const QString&) override { return {}; }

    int intWarnings = 0;
    // How RepaintNow repaints from now on; only the paced way watches the window's updates.
    void SetRepaints(Repaints how)
    {
        repaints = how;
        pacer = how == Repaints::Paced ? std::make_unique<RepaintPacer>(&window, clock) : nullptr;
    }

private:
    QLabel* L(Ctl ctl) const { return labels[static_cast<size_t>(ctl)]; }
    QWidget window;
    std::array<QLabel*, static_cast<size_t>(Ctl::Count)> labels{};
    MonotonicClock clock;
    Repaints repaints = Repaints::AtOnce;
    std::unique_ptr<RepaintPacer> pacer;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int intPoints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;

    PtyPeer peer([](char c, const QByteArray& got) {
        QByteArray answer(1, c);
        if (got.size() % 18 == 0)
            answer += Result;
        return answer;
    });
    if (!peer.IsValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    QtSerialPort port;
    MonotonicClock clock;
    LinkIo io{port, clock, {peer.SlavePath(), QString(), QString(), QString()}};
    LabelView view;
    AppState st;
    int intFaults = 0;

    // Runs intPoints points over the table and prints their times.
    auto Run = [&](const char* strWhat, bool blnAllChange, Repaints repaints) {
        for (int r = 0; r < MeasMatrix::MaxPoints; ++r) {
            const bool blnOdd = blnAllChange && r % 2 == 1;
            st.tables.dblMatrix(r, ColCurve) = -1;
            st.tables.dblMatrix(r, ColVa) = blnOdd ? 250 : 200;
            st.tables.dblMatrix(r, ColVs) = blnOdd ? 150 : 100;
            st.tables.dblMatrix(r, ColVg) = -0.02 * r;
            st.tables.dblMatrix(r, ColVf) = blnOdd ? 6 : 6.3;
        }
        view.SetRepaints(repaints);
        auto Point = [&](int i) {
            QString strCommandString, strResult;
            bool blnFault = false;
            ComposeMeasString(st, view, i, strCommandString, CmdMeasure);
            SndString(view, io, strCommandString, blnFault);
            RecString(view, io, strResult, blnFault);
            if (!blnFault)
                DeComposeString(st.meas, st.tables, view, i, strResult);
            return !blnFault;
        };
        for (int k = 0; k < 20; ++k) // opens the port, warms caches
            Point(k % MeasMatrix::MaxPoints);

        std::vector<double> dblMs;
        dblMs.reserve(static_cast<size_t>(intPoints));
        QElapsedTimer total;
        total.start();
        for (int k = 0; k < intPoints; ++k) {
            QElapsedTimer t;
            t.start();
            if (!Point(k % MeasMatrix::MaxPoints))
                ++intFaults;
            dblMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        const double dblTotalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
        std::sort(dblMs.begin(), dblMs.end());
        const auto At = [&](double q) {
            return dblMs[static_cast<size_t>(q * static_cast<double>(dblMs.size() - 1))];
        };
        std::printf("  %-44s mean %.3f ms, median %.3f ms, p90 %.3f ms, max %.3f ms\n", strWhat,
                    dblTotalMs / intPoints, At(0.5), At(0.9), At(1.0));
    };

    std::printf("point exchange (\"10\" + echo + 34-character result), %d points each, "
                "time per point:\n",
                intPoints);
    Run("sweep, labels repainted at once", false, Repaints::AtOnce);
    Run("every set-point changes, repainted at once", true, Repaints::AtOnce);
    Run("sweep, repaints paced to the display's frame", false, Repaints::Paced);
    Run("every set-point changes, paced", true, Repaints::Paced);
    Run("link alone (labels set, not repainted)", false, Repaints::None);
    std::printf("goal <= 2 ms per point; the 9600-baud line needs 72.9 ms\n");
    std::printf("faults %d, warnings %d, bytes at the peer %lld\n", intFaults, view.intWarnings,
                static_cast<long long>(peer.Received().size()));
    return intFaults == 0 ? 0 : 1;
}
