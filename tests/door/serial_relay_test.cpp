// The USB relay board's orders, on a pseudo-terminal pair the test makes: the test holds the
// board's end, the relay opens the other by a name in the test's folder, as it would a
// /dev/serial/by-id/ name. Qt Serial Port leaves a lock file beside the system's other serial
// locks (/run/lock), so the test runs in a mount namespace of its own where that folder is one
// in the test's own folder; it needs root for that, and is skipped without.
#include "door/door.h"
#include "door/serial_relay.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vexa::testing {
namespace {

const QByteArray kDrive("\xA0\x01\x01\xA2", 4);
const QByteArray kRelease("\xA0\x01\x00\xA1", 4);

class SerialRelayBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(QFile::encodeName(dir.path()).constData(), "/run/lock", nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace of the test's own (not root?): " << std::strerror(errno);
        mounted = true;
        plugIn();
    }
    void TearDown() override {
        if (board >= 0)
            ::close(board);
        // Cases run in one process (outside CTest) each take the folder of their own.
        if (mounted)
            ::umount2("/run/lock", MNT_DETACH);
    }

    // A board appears under the port's name.
    void plugIn() {
        int terminal = -1;
        char name[256];
        ASSERT_EQ(::openpty(&board, &terminal, name, nullptr, nullptr), 0);
        // The relay's side is opened by name; the test keeps only the board's end.
        ::close(terminal);
        QFile::remove(port);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), port));
    }

    void unplug() {
        ::close(board);
        board = -1;
    }

    // What reached the board: the bytes waiting at its end, read until none comes for a while.
    QByteArray received() {
        QByteArray bytes;
        pollfd wait{board, POLLIN, 0};
        while (::poll(&wait, 1, 200) == 1 && (wait.revents & POLLIN)) {
            char chunk[64];
            const ssize_t n = ::read(board, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, n);
        }
        return bytes;
    }

    QTemporaryDir dir;
    QString port = dir.filePath("usb-1a86_USB_Serial-if00-port0");
    int board = -1;
    bool mounted = false;
    ManualClock clock;
};

TEST_F(SerialRelayBoard, SendsTheRelaysOrdersForAFailSecureStrike) {
    SerialRelay relay(port);
    Door door(clock, relay, {.output = DoorOutputKind::Serial, .device = port, .strike = Strike::FailSecure});
    ASSERT_TRUE(door.lockedAtStart()) << door.lockedAtStart().why().toStdString();
    EXPECT_EQ(received().toHex(' '), kRelease.toHex(' '));
    ASSERT_TRUE(door.release(DoorRelease::AccessCode, u"Staff"_qs));
    EXPECT_EQ(received().toHex(' '), kDrive.toHex(' '));
    clock.advance(5000);
    EXPECT_EQ(received().toHex(' '), kRelease.toHex(' '));
}

TEST_F(SerialRelayBoard, PowersAFailSafeStrikeToLock) {
    SerialRelay relay(port);
    Door door(clock, relay, {.output = DoorOutputKind::Serial, .device = port, .strike = Strike::FailSafe});
    EXPECT_EQ(received().toHex(' '), kDrive.toHex(' '));
    ASSERT_TRUE(door.release(DoorRelease::DoorKey, u"1901"_qs));
    EXPECT_EQ(received().toHex(' '), kRelease.toHex(' '));
    clock.advance(5000);
    EXPECT_EQ(received().toHex(' '), kDrive.toHex(' '));
}

TEST_F(SerialRelayBoard, ABoardUnpluggedOrGoneFailsAndOnePluggedBackIsFoundByItsName) {
    SerialRelay relay(port);
    ASSERT_TRUE(relay.setPowered(false));
    EXPECT_EQ(received(), kRelease);

    unplug(); // the open port loses its board
    const Result<Done> lost = relay.setPowered(true);
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.why().startsWith(u"cannot write to the relay at "_qs + port + u": "_qs))
        << lost.why().toStdString();

    ASSERT_TRUE(QFile::remove(port)); // and its name is gone
    const Result<Done> gone = relay.setPowered(true);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.why(), u"cannot open the relay at "_qs + port + u": No such file or directory"_qs);

    plugIn();
    EXPECT_TRUE(relay.setPowered(true)) << "plugged back";
    EXPECT_EQ(received(), kDrive);
}

} // namespace
} // namespace vexa::testing
