// READ RADIO and PROGRAM RADIO through a real ser2net's own TLS on
// 127.0.0.1 (tls:// and rfc2217+tls://), with keys the test makes and the
// workstation's files in a ports file of its own: the same conversation and
// images as through the local line; every refusal with its own reason and no
// frame at the radio; ser2net stopped mid-transfer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/main_menu.hpp"
#include "image/codec.hpp"
#include "image/image_support.hpp"
#include "image/model.hpp"
#include "link/radio_link.hpp"
#include "platform/keys.hpp"
#include "platform/tls_settings.hpp"
#include "screens/radio_ops.hpp"
#include "support/ser2net_runner.hpp"
#include "support/tls_keys.hpp"

#ifdef QD6_HAVE_SIM
#include "link/link_fixture.hpp"
#endif

namespace {

#ifdef QD6_HAVE_SIM

using Image = std::array<uint8_t, IMAGE_SIZE>;
using ser2net_runner::TlsServe;

// Returns a copy of the global radio_image, so a snapshot taken before an operation can be
// compared with the image after it.
Image current_image() {
    Image i;
    std::memcpy(i.data(), radio_image, IMAGE_SIZE);
    return i;
}

qd6sim::Eeprom as_eeprom(const Image& i) {
    qd6sim::Eeprom e;
    std::memcpy(e.data(), i.data(), IMAGE_SIZE);
    return e;
}

// The reverse of as_eeprom(): takes the simulated radio's memory out as an Image, so that both
// ends of a transfer compare as the same type.
Image eeprom_of(const qd6sim::SimRadio& radio) {
    Image i;
    const qd6sim::Eeprom e = radio.eeprom();
    std::memcpy(i.data(), e.data(), IMAGE_SIZE);
    return i;
}

// Builds the sample in the program's global state, encodes it into radio_image and copies that
// out. The copy has to come before start_new_program(), which leaves the globals ready for the
// test instead of holding the sample.
Image sample_contents() {
    image_test::build_sample_program();
    encode_image();
    Image e = current_image();
    start_new_program();
    return e;
}

// Takes less than a second: tv_sec stays 0, and nanosleep() refuses a tv_nsec of 1000000000 or
// more. A pause of 1 ms gives 1000000 ns. A signal can cut the pause short, as the rest of it is
// not slept again.
void pause_ms(long ms) {
    struct timespec t {0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// The keys are made once for all the tests of the file.
tls_keys::DepotKeys* g_keys = nullptr;

class Ser2netTlsTest : public link_testing::LinkTest {
protected:
    // Runs once before the first test of the suite. With a program missing it returns with g_keys
    // still null, and SetUp() decides for each test whether that is a skip or a failure.
    static void SetUpTestSuite() {
        if (ser2net_runner::ser2net_program().empty() || tls_keys::openssl_program().empty()) return;
        g_keys = new tls_keys::DepotKeys;
        std::string error;
        if (!g_keys->make(error)) {
            std::fprintf(stderr, "keys not made: %s\n", error.c_str());
            // The pointer goes back to null after a failed make(), because null is what SetUp()
            // tests for; a half-made set of keys must not reach a test.
            delete g_keys;
            g_keys = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete g_keys;
        g_keys = nullptr;
    }

    void SetUp() override {
        LinkTest::SetUp();
        // This check comes before the one on g_keys, since a missing ser2net leaves g_keys null as
        // well: the other way round, a machine without ser2net would fail the tests where it
        // should skip them. ser2net present but no keys is a failure.
        if (ser2net_runner::ser2net_program().empty()) GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
        ASSERT_NE(g_keys, nullptr) << "the test's keys could not be made (openssl)";
        // The value is copied into a string before the setenv() below, which may invalidate the
        // pointer getenv() returned. The optional tells a variable that was unset from one set to
        // an empty string, so TearDown() can put either back.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) saved_config_home_ = old;
        config_home_ = g_keys->dir + "/config";
        std::filesystem::create_directories(config_home_ + "/qd6");
        setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
    }
    void TearDown() override {
        serial_close();
        server.stop();
        if (saved_config_home_) setenv("XDG_CONFIG_HOME", saved_config_home_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // The files given are state of the whole process and outlast the fixture. Left set by
        // FilesGivenReplaceThePortsFiles, they would stand in for the ports file in later tests.
        platform::set_tls_files_given({});
        LinkTest::TearDown();
    }

    const tls_keys::DepotKeys& keys() const { return *g_keys; }
    // ser2net's TLS with the depot's server certificate, asking for the
    // client's certificate.
    TlsServe depot_server() const { return {keys().server.cert, keys().server.key, keys().authdir}; }

    // The workstation's host line for 127.0.0.1.
    void set_host_line(const std::string& words) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is
        // complete and closed before a line is opened. Opening it truncates, so each call replaces
        // the previous host line.
        std::ofstream(config_home_ + "/qd6/ports") << "# the depot\nhost 127.0.0.1 " << words << "\n";
    }
    std::string depot_files() const {
        return "ca=" + keys().ca + " cert=" + keys().client.cert + " key=" + keys().client.key;
    }

    // The simulated radio holding `contents` behind ser2net's TLS.
    void serve_radio(bool rfc2217, const TlsServe& tls, const Image& contents, const qd6sim::Faults& faults = {}) {
        // The old server goes first, as it holds the device of the radio about to be replaced. The
        // new radio must be up before start_tls(), which needs its device path. A failed ASSERT
        // here leaves just this function, so callers that go on to use the server check
        // HasFatalFailure().
        server.stop();
        start_radio(faults, as_eeprom(contents));
        std::string error;
        ASSERT_TRUE(server.start_tls(radio->device_path(), rfc2217, tls, error)) << error;
        setenv("QD6_COM1", server.url().c_str(), 1);
    }

    ser2net_runner::Ser2net server;

private:
    std::string config_home_;
    std::optional<std::string> saved_config_home_;
};

TEST_F(Ser2netTlsTest, ReadAndProgramGoAsThroughTheLocalLine) {
    const Image contents = sample_contents();
    Image changed = contents;
    // XOR with 0x5A alters every byte it touches, for example 0xFF to 0xA5, so a byte that PROGRAM
    // RADIO fails to write back shows up later. The bytes below 0x040 are left equal in both
    // images.
    for (int a = 0x040; a < IMAGE_SIZE; ++a) changed[a] ^= 0x5A;
    set_host_line(depot_files());

    std::vector<std::string> local_frames;
    // The local line has to be pass 0: its frames are the reference the two TLS passes are
    // compared with.
    for (int kind = 0; kind < 3; ++kind) {
        const bool local = kind == 0, rfc2217 = kind == 2;
        SCOPED_TRACE(local ? "local" : rfc2217 ? "rfc2217+tls://" : "tls://");
        const std::string trace = keys().dir + "/trace";
        // A trace left by the pass before must not satisfy the searches below, so each pass starts
        // without the file.
        std::remove(trace.c_str());
        if (local) {
            start_radio({}, as_eeprom(contents));
        } else {
            serve_radio(rfc2217, depot_server(), contents);
            setenv("QD6_TRACE", trace.c_str(), 1);
        }
        if (HasFatalFailure()) return;
        // Clears the program before the read, so that an image equal to contents has come from the
        // radio and is not left over from the pass before.
        start_new_program();
        script(testing_support::keys("y"));
        ASSERT_EQ(read_radio(), 0) << link_failure_reason();
        EXPECT_EQ(current_image(), contents);

        // The radio now holds other bytes than the program in memory. Finding contents there
        // afterwards proves that the write took place, which an untouched radio would not.
        radio->set_eeprom(as_eeprom(changed));
        script(testing_support::keys("y"));
        ASSERT_EQ(program_radio(0), 0) << link_failure_reason();
        EXPECT_EQ(eeprom_of(*radio), contents) << "the program read is the program written";
        if (local) {
            // Each pass starts its own radio, so frames() holds one read and one program and can
            // be compared whole.
            local_frames = frames();
            continue;
        }
        EXPECT_EQ(frames(), local_frames) << "the same conversation, frame for frame";
        // The trace names the TLS session and holds the data; never the key.
        serial_close();
        unsetenv("QD6_TRACE");
        std::ifstream in(trace);
        const std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(traced.find(" tls   TLSv1."), std::string::npos) << traced.substr(0, 300);
        // 01 is the start byte and 31 34 30 are the ASCII codes of "140", the read command; the
        // trace thus shows the plain frame and not its encrypted form.
        EXPECT_NE(traced.find("TX    01 31 34 30"), std::string::npos) << "the frames, as on a local line";
        // Two searches cover the key: the path of its file, and the word found in the header line
        // of a PEM private key.
        EXPECT_EQ(traced.find(keys().client.key), std::string::npos);
        EXPECT_EQ(traced.find("PRIVATE"), std::string::npos);
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0) << "nothing needed a retry";
    }
}

// Each way the line can be refused, with its own reason, before a frame
// reaches the radio; the next open, set right, works.
TEST_F(Ser2netTlsTest, RefusalsSayWhichAndNothingReachesTheRadio) {
    const Image contents = sample_contents();
    const tls_keys::DepotKeys& k = keys();
    const std::string client = " cert=" + k.client.cert + " key=" + k.client.key;
    // The loosened key is a copy, so the client key that the other cases and tests use keeps its
    // mode. chmod() sets 0644 exactly, whatever the umask was.
    const std::string loose_key = k.dir + "/loose.key";
    std::filesystem::copy_file(k.client.key, loose_key, std::filesystem::copy_options::overwrite_existing);
    chmod(loose_key.c_str(), 0644);
    struct Case {
        const char* name;
        TlsServe serve;
        std::string host_line;
        std::string reason;  // after "URL: "; a trailing '*' matches any end
    } cases[] = {
        {"certificate not in ser2net's allowed list", depot_server(),
         "ca=" + k.ca + " cert=" + k.stranger.cert + " key=" + k.stranger.key,
         "the server refused this certificate (" + k.stranger.cert + ")"},
        {"no client certificate", depot_server(), "ca=" + k.ca,
         "the server asks for a client certificate: none is set for 127.0.0.1"},
        {"server from another CA", depot_server(), "ca=" + k.other_ca + client,
         "server certificate refused: unknown issuer (CN=localhost is not from the CA of " + k.other_ca + ")"},
        {"another server than the one pinned", {k.second_server.cert, k.second_server.key, k.authdir},
         "server-cert=" + k.own_server.cert + client,
         "server certificate refused: not the certificate expected (" + k.own_server.cert + ")"},
        {"server name does not match", {k.wrong_name.cert, k.wrong_name.key, k.authdir}, "ca=" + k.ca + client,
         "server certificate refused: name mismatch (it is for elsewhere.example, not 127.0.0.1)"},
        {"server certificate expired", {k.expired.cert, k.expired.key, k.authdir}, "ca=" + k.ca + client,
         "server certificate refused: expired on *"},
        {"key that others may read", depot_server(), "ca=" + k.ca + " cert=" + k.client.cert + " key=" + loose_key,
         loose_key + ": others may read or change this key (mode 0644): chmod 600 " + loose_key},
        {"key of another certificate", depot_server(), "ca=" + k.ca + " cert=" + k.client.cert + " key=" + k.stranger.key,
         k.stranger.key + ": not the key of the certificate " + k.client.cert},
        {"key behind a passphrase", depot_server(), "ca=" + k.ca + " cert=" + k.client.cert + " key=" + k.locked_key,
         k.locked_key + ": the key is protected by a passphrase, which qd6 does not ask for"},
        {"CA file missing", depot_server(), "ca=" + k.dir + "/none.crt" + client,
         k.dir + "/none.crt: No such file or directory"},
        {"client certificate not a certificate", depot_server(), "ca=" + k.ca + " cert=" + k.client.key +
         " key=" + k.client.key, k.client.key + ": not a certificate (PEM)"},
        {"plain TCP server on a tls:// line", {}, "ca=" + k.ca + client,
         "not a TLS server: no answer to the TLS handshake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_host_line(c.host_line);
        serve_radio(false, c.serve, contents);
        if (HasFatalFailure()) return;
        // A plain server on a tls:// line: the line is named tls:// all the same.
        const std::string url = "tls://127.0.0.1:" + std::to_string(server.port());
        // Replaces the address serve_radio() has just set. It is built for each case after the
        // server is up, because the port is known only then.
        setenv("QD6_COM1", url.c_str(), 1);
        // Drops any line still open, so that the read below has to open one with this case's host
        // line and server.
        serial_close();
        start_new_program();
        const Image before = current_image();
        // The successful reads are scripted with 'y' alone; a read that is going to be refused
        // gets ESC after it.
        script({key_for_char('y'), KEY_ESC});
        // Starts at a value that is neither success nor the expected -1, so a read that never ran
        // cannot pass for a refused one.
        int rc = -9;
        run([&] { rc = read_radio(); });
        EXPECT_EQ(rc, -1);
        const std::string reason = link_failure_reason();
        const std::string want = url + ": " + c.reason;
        // rfind() with start 0 can match at the beginning only, which makes it a prefix test. For
        // "expired on *" the star is cut off and the date after it, which depends on the keys
        // made, is left unchecked. want begins with the URL, so back() has a character to look at.
        if (want.back() == '*') EXPECT_EQ(reason.rfind(want.substr(0, want.size() - 1), 0), 0u) << reason;
        else EXPECT_EQ(reason, want);
        EXPECT_EQ(current_image(), before) << "a refused read leaves the image";
        // The counts cannot be negative, so a sum of 0 means that none of the four commands
        // arrived.
        EXPECT_EQ(count("140") + count("130") + count("120") + count("110"), 0) << "no frame reached the radio";
        EXPECT_EQ(eeprom_of(*radio), contents);
    }
    // The depot's own files again: the line opens.
    set_host_line(depot_files());
    serve_radio(true, depot_server(), contents);
    serial_close();
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x00E, out), 0) << link_failure_reason();
}

// qd6tool's --ca, --cert and --key stand for the ports file's, a CA given
// over a pinned certificate.
TEST_F(Ser2netTlsTest, FilesGivenReplaceThePortsFiles) {
    const tls_keys::DepotKeys& k = keys();
    // Everything in this line is wrong for the server: it pins a certificate the server does not
    // present and names a client it does not accept. The read can succeed only if all of it is
    // replaced.
    set_host_line("server-cert=" + k.own_server.cert + " cert=" + k.stranger.cert + " key=" + k.stranger.key);
    serve_radio(false, depot_server(), sample_contents());
    if (HasFatalFailure()) return;
    platform::TlsFiles given;
    given.ca = k.ca;
    given.cert = k.client.cert;
    given.key = k.client.key;
    platform::set_tls_files_given(given);
    uint8_t out = 0;
    EXPECT_EQ(link_read_byte(0x00E, out), 0) << link_failure_reason();
}

// Also when the radio never answered: a server that let the certificate in
// and then went is not a refusal.
TEST_F(Ser2netTlsTest, Ser2netStoppedMidTransferIsDeviceDisconnected) {
    const Image contents = sample_contents();
    set_host_line(depot_files());
    struct Case {
        const char* name;
        bool rfc2217;
        bool silent;
        size_t stop_at;  // frames
    } cases[] = {
        {"tls://", false, false, 30},
        {"rfc2217+tls://", true, false, 30},
        {"tls://, a radio that never answers", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd6sim::Faults faults;
        // The small delay slows the conversation enough for the stopper, which looks about once a
        // millisecond, to catch it under way.
        faults.reply_delay_ms = 2;
        faults.silent = c.silent;
        serve_radio(c.rfc2217, depot_server(), contents, faults);
        if (HasFatalFailure()) return;
        start_new_program();
        const Image before = current_image();
        // Forgets the pauses recorded so far, so the count of retry pauses below belongs to this
        // case alone.
        skip_clock.sleeps.clear();
        std::thread stopper([&] {
            // read_radio() blocks the test's thread, so a second one watches the frames and stops
            // the server. The limit of 10000 rounds, at least ten seconds or so, ends the wait
            // when the frames never come.
            for (int waited = 0; radio->frames().size() < c.stop_at && waited < 10000; ++waited) pause_ms(1);
            server.stop();
        });
        script({key_for_char('y'), KEY_ESC});
        int rc = -9;
        run([&] { rc = read_radio(); });
        // The stopper uses server, radio and c by reference, so it must have ended before they are
        // examined or the next case replaces them.
        stopper.join();
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(std::string(link_failure_reason()), server.url() + ": device disconnected");
        EXPECT_EQ(skip_clock.pauses_of(RETRY_PAUSE_MS), 0) << "a line that is gone is not retried";
        // The margin covers frames that get through between the count being reached and the
        // server's end: up to 39 for a stop at 30, up to 10 for a stop at 1.
        EXPECT_LT(radio->frames().size(), c.stop_at + 10) << "nothing sent after the line went";
        EXPECT_EQ(current_image(), before) << "a failed read leaves the image";
    }
}

#endif  // QD6_HAVE_SIM

}  // namespace
