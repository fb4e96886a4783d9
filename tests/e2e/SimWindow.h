#pragma once

// The real window on the simulated instrument for the end-to-end tests: the simulator on a free
// pseudo-terminal, the window on COM1 over the program's own serial implementation, and the
// user's typing and clicks. The transcript is printed when the test failed.
#include "FreeSimServer.h"
#include "QtSerialPort.h"
#include "SimServer.h"
#include "TestWindow.h"
#include "TypeField.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

struct SimWindow {
    std::unique_ptr<SimServer> server;
    std::unique_ptr<TestWindow> form;

    // The simulator with options, the window loaded and shown on it; fails the test otherwise.
    void Start(const SimOptions& options)
    {
        std::string strError;
        server = StartFreeSimServer(options, {}, strError);
        QVERIFY2(server, strError.c_str());
        form =
            std::make_unique<TestWindow>(std::make_unique<QtSerialPort>(),
                                         ComDevices{QString::fromStdString(server->DevicePath())});
        form->Form_Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // strText typed into the field as a user does, then Enter.
    void Type(Ctl ctl, const QString& strText)
    {
        auto* edit = qobject_cast<QLineEdit*>(form->Widget(ctl));
        QVERIFY(edit);
        TypeAndEnter(edit, strText);
    }
    void Click(Ctl ctl) { QTest::mouseClick(form->Widget(ctl), Qt::LeftButton); }
    // The window closed and the simulator stopped, its transcript printed after a failure.
    void Stop()
    {
        if (server && QTest::currentTestFailed())
            qWarning("%s", server->TranscriptText().c_str());
        form.reset();
        if (server)
            server->Stop();
        server.reset();
    }
};
