#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vexa::testing {

// Opens a FIFO for writing, again and again, if the test is still waiting on it after a long
// while, so that code that blocks on it fails the test instead of hanging the suite.
class FifoRescue {
public:
    explicit FifoRescue(QString fifo) : m_fifo(std::move(fifo)) {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            auto finished = [this] { return m_finished; };
            if (m_done.wait_for(lock, std::chrono::seconds(20), finished))
                return;
            // A writer that comes and goes ends each blocked open, and every read after it.
            m_fired = true;
            do {
                const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            } while (!m_done.wait_for(lock, std::chrono::milliseconds(50), finished));
        });
    }
    ~FifoRescue() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    QString m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace vexa::testing
