#pragma once
// Starts the real brisel-server on a free loopback port with its own data folder.
#include <sys/types.h>

#include <string>
#include <vector>

namespace brisel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ServerProcess {
public:
    // `args` are extra flags; --listen and --data are chosen here unless given. `binary` defaults
    // to the server of this build.
    explicit ServerProcess(std::vector<std::string> args = {}, const std::string& data_dir = "",
                           std::string binary = "");
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    const std::string& data_dir() const { return data_dir_; }
    pid_t pid() const { return pid_; }
    std::string log() const;  // what the server wrote on standard error

    void start();                          // waits until /health answers
    int terminate(int signal = 15);        // sends the signal, waits, answers the exit status
    void kill9();
    bool running();

private:
    std::string binary_;
    std::vector<std::string> args_;
    TempDir own_dir_;
    std::string data_dir_;
    std::string log_path_;
    int port_ = 0;
    pid_t pid_ = -1;
};

int free_port();

}  // namespace brisel::test
