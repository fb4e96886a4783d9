#pragma once

#include "SerialLock.h"
#include "SimServer.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

// The simulator on a pseudo-terminal whose name no serial lock file holds, for tests that open
// it with the program's own serial port. A terminal's number is handed out again as soon as the
// last one is closed, while a program that had that one open keeps its lock file
// (LCK..pts_N) until it notices the hang-up: tests running side by side would find each other's
// locks. A server whose device is locked stays up until a free one is found, so that its number
// is not handed out once more. Null with strError when no simulator starts.
inline std::unique_ptr<SimServer> StartFreeSimServer(const SimOptions& options,
                                                     const SimServer::Config& config,
                                                     std::string& strError)
{
    std::vector<std::unique_ptr<SimServer>> locked;
    while (locked.size() < 32) {
        auto server = std::make_unique<SimServer>(options, config);
        if (!server->Start(strError))
            return nullptr;
        if (FindSerialLock(QString::fromStdString(server->DevicePath())).strPath.isEmpty())
            return server;
        locked.push_back(std::move(server));
    }
    strError = "every pseudo-terminal made is named by a lock file";
    return nullptr;
}
