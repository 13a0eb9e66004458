// An automatic update's download and signature test against the command-line tools doing the
// same: a 200 MB installer fetched over HTTPS from a server on 127.0.0.1 into the private update
// folder's way of making files (a new file, the size capped) and its Ed25519 signature tested,
// against `curl -o` of the same address and `openssl pkeyutl -verify` of the file. Turns
// alternate; medians in wall time are printed, then the ratio.
//
// Usage: updatedownload_bench [megabytes]   (default 200)

#include "benchtiming.h"

#include "app/update/updatesignature.h"
#include "model/httptransfer.h"
#include "platform/utf.h"
#include "support/updatesigning.h"
#include "webserver/tlsreplyserver.h"

#include <QCoreApplication>

#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Serves a generated installer from a local TLS server and times fetching and verifying it, first
// in process and then with curl and openssl. One signature over the generated bytes is written
// beside each copy's path before the turns start, so only the installer itself is downloaded. The
// in-process side runs on main's event loop, with DoneEvents carrying the outcome from the
// transfer back to the waiting function. A single ok flag gathers failures from all steps and
// decides whether any figures are printed.
constexpr int kTurns = 3;

class DoneEvents : public HttpTransferEvents
{
public:
    // Both flags are set in this one callback, so a waiter that sees done can rely on failed as
    // well.
    void httpRequestDone(HttpTransfer &, int errorCode) override
    {
        done = true;
        failed = errorCode != 0;
    }
    bool done = false;
    bool failed = false;
};

// Our download into a new file, then the signature test of the opened file.
bool downloadAndVerify(const std::string &url, const std::string &caFile,
                       const std::string &target, const std::vector<UpdateSigningKey> &keys)
{
    // Clears the previous turn's download, because the transfer below is asked to create its file
    // new. The signature beside it stays.
    std::filesystem::remove(target);
    auto events = std::make_unique<DoneEvents>();
    // Taken before the move: once the transfer owns the events object, this reference is how the
    // function still reads its flags.
    DoneEvents &state = *events;
    HttpTransfer client(std::move(events));
    HttpRequestSettings &request = client.settings();
    request.url = StrStoreW(utf8ToUtf16(url));
    request.agent.setString(u"Tessaline Auto Updater");
    request.httpsOnly = true;
    request.caFile = StrStoreW(utf8ToUtf16(caFile));
    request.maxBodyBytes = kMaxInstallerBytes;
    StrStoreW error;
    // The short circuit means the request starts only after the receiving file has been opened.
    if (!client.openReceiveFile(StrStoreW(utf8ToUtf16(target)), error,
                                HttpTransfer::ReceiveFile::CreateNew) ||
        !client.get())
        return false;
    // Sleeps until events arrive instead of spinning; only httpRequestDone ends the loop.
    while (!state.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Closed before the file is reopened below, so the signature test does not read a file that is
    // still open for receiving.
    client.closeReceiveStream();
    // A transfer can complete without an error and still carry an error page, so the status must
    // be 200 too.
    if (state.failed || client.statusCode() != 200)
        return false;
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link. A failed open
    // gives a negative descriptor, which skips the signature test and counts as invalid.
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool valid = fd >= 0 && verifyUpdateSignature(fd, target + ".sig", keys);
    if (fd >= 0)
        ::close(fd);
    return valid;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string source = folder + "/setup.run";
    const std::string ours = folder + "/ours.run";
    const std::string theirs = folder + "/theirs.run";
    const std::string caFile = folder + "/ca.pem";
    const std::string publicKey = folder + "/key.pem";

    TestSigningKey key;
    {
        // A megabyte is 1,000,000 bytes here, so the default asks for 200,000,000. The enclosing
        // block frees this buffer before any timing starts.
        std::string bytes = bench::generatedHtml(static_cast<size_t>(megabytes) * 1000000, false);
        std::ofstream(source, std::ios::binary) << bytes;
        const std::string signature = key.sign(bytes);
        for (const std::string &path : {source, ours, theirs})
            std::ofstream(path + ".sig", std::ios::binary) << signature;
        FILE *out = std::fopen(publicKey.c_str(), "w");
        if (out == nullptr || PEM_write_PUBKEY(out, key.key()) != 1)
            return 1;
        std::fclose(out);
    }
    const std::vector<UpdateSigningKey> keys =
        parseUpdateSigningKeys(StrStoreW(utf8ToUtf16(key.publicKeyBase64())));
    TlsReplyServer server("127.0.0.1", caFile);
    TlsReplyServer::Route route;
    route.bodyFile = source;
    server.route("/dl/setup.run", route);
    const std::string url = server.url().toStdString() + "/dl/setup.run";

    bool ok = true;
    std::vector<bench::Sample> downloads, fetches, checks;
    for (int turn = 0; turn < kTurns; ++turn) {
        downloads.push_back(bench::measure([&] {
            // After an earlier failure the download is skipped and its sample is nearly zero,
            // which does no harm because the medians are not printed then.
            ok = ok && downloadAndVerify(url, caFile, ours, keys);
        }));
        // Makes curl create its file anew each turn, as our side does.
        std::filesystem::remove(theirs);
        fetches.push_back(bench::runProgram(
            {"curl", "--silent", "--fail", "--cacert", caFile, "-o", theirs, url}, "/dev/null",
            ok));
        checks.push_back(bench::runProgram({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                            publicKey, "-rawin", "-in", theirs, "-sigfile",
                                            theirs + ".sig"},
                                           "/dev/null", ok));
        // Testing ok first keeps file_size, which throws for a missing file, from running after a
        // known failure.
        ok = ok && std::filesystem::file_size(theirs) == std::filesystem::file_size(source);
    }
    // Comes before the test of ok so that the folder goes after a failed step too.
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a step failed\n");
        return 1;
    }
    std::printf("installer: %ld MB\n", megabytes);
    bench::printMedians("download and verify (ours)", downloads);
    bench::printMedians("curl -o", fetches);
    bench::printMedians("openssl pkeyutl -verify", checks);
    // The two tools run one after the other, so their medians are added: 3.0 s against 1.5 s and
    // 0.5 s gives 1.50.
    std::printf("ratio (ours / curl + openssl, wall time): %.2f\n",
                bench::medianWall(downloads) /
                    (bench::medianWall(fetches) + bench::medianWall(checks)));
    return 0;
}
