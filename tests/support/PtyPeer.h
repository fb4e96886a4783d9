#pragma once

#include "SerialLock.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A test peer on a real pseudo-terminal. The program opens SlavePath() with its own serial
// implementation; a thread reads every byte the program sends, records it and hands it to the
// responder, whose answer is written back at once. Both sides are in raw mode.
class PtyPeer
{
public:
    // Gets each byte the program sent (and every byte sent before it) and returns the bytes
    // to answer with. It runs on the peer's thread.
    using Responder = std::function<QByteArray(char c, const QByteArray& received)>;

    explicit PtyPeer(Responder responder = Echo()) : responder(std::move(responder))
    {
        if (!OpenFreeMaster())
            return;
        const QByteArray slave = strSlave.toLocal8Bit();
        const char* name = slave.constData();
        MakeRaw(intMaster);
        // The peer holds the slave side open too: the master then never reads end-of-file
        // while the program has not opened the device yet, and the raw mode is set up front.
        intSlaveHold = ::open(name, O_RDWR | O_NOCTTY);
        if (intSlaveHold >= 0)
            MakeRaw(intSlaveHold);
        if (::pipe(intWake) != 0)
            return;
        blnRunning = true;
        worker = std::thread([this] { Run(); });
    }

    ~PtyPeer() { Stop(); }

    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // Echoes every byte unchanged.
    static Responder Echo()
    {
        return [](char c, const QByteArray&) { return QByteArray(1, c); };
    }

    bool IsValid() const { return blnRunning && !strSlave.isEmpty(); }
    QString SlavePath() const { return strSlave; }

    // Every byte received from the program so far, in order.
    QByteArray Received() const
    {
        std::lock_guard lock(mutex);
        return bytesReceived;
    }

    // Writes bytes to the program unasked (a stray character before a command).
    void Send(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex);
        if (intMaster >= 0)
            WriteAll(bytes);
    }

    // Closes the master side, as a device that goes away: the program's reads and writes fail
    // from then on. Safe from the responder and from the test's thread.
    void HangUp()
    {
        blnHangUp = true;
        Wake();
    }
    bool IsHungUp() const { return blnHungUp; }

    // Hangs up when the intByte-th byte (counted from 1) arrives, instead of answering it.
    void HangUpOnByte(int intByte) { intHangUpOn = intByte; }

    // Ends the thread and closes the pseudo-terminal.
    void Stop()
    {
        if (worker.joinable()) {
            blnRunning = false;
            Wake();
            worker.join();
        }
        CloseMaster();
        if (intSlaveHold >= 0) {
            ::close(intSlaveHold);
            intSlaveHold = -1;
        }
        for (int& fd : intWake)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }

private:
    // A pseudo-terminal whose name no serial lock file holds. Its number is handed out again as
    // soon as the last one is closed, while a program that had that one open keeps its lock
    // file (LCK..pts_N) until it notices the hang-up: tests running side by side would find
    // each other's locks and be refused the port. A terminal whose name is locked stays open
    // until a free one is found, so that its number is not handed out once more.
    bool OpenFreeMaster()
    {
        std::vector<int> intLocked;
        while (intMaster < 0 && intLocked.size() < 32) {
            const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
            const char* name = nullptr;
            if (fd >= 0 && ::grantpt(fd) == 0 && ::unlockpt(fd) == 0)
                name = ::ptsname(fd);
            if (name == nullptr) {
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            const QString strName = QString::fromLocal8Bit(name);
            if (!FindSerialLock(strName).strPath.isEmpty()) {
                intLocked.push_back(fd);
                continue;
            }
            intMaster = fd;
            strSlave = strName;
        }
        for (int fd : intLocked)
            ::close(fd);
        return intMaster >= 0;
    }

    static void MakeRaw(int fd)
    {
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0)
            return;
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }

    void Wake()
    {
        if (intWake[1] >= 0) {
            const char b = 0;
            [[maybe_unused]] const auto n = ::write(intWake[1], &b, 1);
        }
    }

    void WriteAll(const QByteArray& bytes)
    {
        qsizetype intDone = 0;
        while (intDone < bytes.size()) {
            const auto n = ::write(intMaster, bytes.constData() + intDone,
                                   static_cast<size_t>(bytes.size() - intDone));
            if (n <= 0)
                return;
            intDone += n;
        }
    }

    void CloseMaster()
    {
        std::lock_guard lock(mutex);
        if (intMaster >= 0) {
            ::close(intMaster);
            intMaster = -1;
        }
    }

    void Run()
    {
        char buf[256];
        while (blnRunning) {
            if (blnHangUp && !blnHungUp) {
                // Both sides go, so the program's side sees the hang-up.
                CloseMaster();
                if (intSlaveHold >= 0) {
                    ::close(intSlaveHold);
                    intSlaveHold = -1;
                }
                blnHungUp = true;
            }
            pollfd fds[2] = {{intWake[0], POLLIN, 0}, {blnHungUp ? -1 : intMaster, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                char drain[16];
                [[maybe_unused]] const auto n = ::read(intWake[0], drain, sizeof drain);
            }
            if (blnHungUp || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const auto n = ::read(intMaster, buf, sizeof buf);
            if (n <= 0) {
                // No slave open at the moment (the program closed its port): wait for a wake-up
                // rather than spin on the hang-up.
                ::usleep(1000);
                continue;
            }
            for (ssize_t k = 0; k < n && !blnHangUp; ++k) {
                QByteArray answer;
                qsizetype intCount = 0;
                {
                    std::lock_guard lock(mutex);
                    bytesReceived += buf[k];
                    intCount = bytesReceived.size();
                }
                if (intCount == intHangUpOn) {
                    blnHangUp = true;
                    break;
                }
                answer = responder(buf[k], Received());
                if (!answer.isEmpty() && !blnHangUp) {
                    std::lock_guard lock(mutex);
                    WriteAll(answer);
                }
            }
        }
    }

    Responder responder;
    QString strSlave;
    int intMaster = -1;
    int intSlaveHold = -1;
    int intWake[2] = {-1, -1};
    std::atomic<bool> blnRunning{false};
    std::atomic<bool> blnHangUp{false};
    std::atomic<bool> blnHungUp{false};
    std::atomic<int> intHangUpOn{-1};
    mutable std::mutex mutex;
    QByteArray bytesReceived;
    std::thread worker;
};
