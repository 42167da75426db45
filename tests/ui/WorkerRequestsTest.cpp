// The main dialog's bookkeeping of its requests: when each request's last report comes, who owns
// the images meanwhile, and what the fuses are known to hold afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "ui/WorkerRequests.h"

namespace trelvik {
namespace {

// Feeds posted requests and worker reports by hand into the bookkeeping and checks three things:
// which request is in flight, whether the worker owns the images, and what the fuses are known to
// hold. No thread or window takes part. The table test first completes a read with known bytes and
// then plays one request, so that knowledge kept, replaced or lost can be told apart. The two
// tests at the end cover the start of the worker and the requests of the station, which are
// counted apart from the window's.
enum class Fuses { Unknown, DeviceImage, FileImage, AsBefore };

struct RequestCase {
    std::string name;
    bool efuse;
    uint32_t request;
    std::vector<uint32_t> reports;
    // The last report ends the request; the ones before it never do.
    bool ends;
    Fuses fuses;
    // The station's peek of its next serial was posted with the request and is answered before
    // this report: it changes nothing of the request.
    std::optional<size_t> peekAnsweredBefore = {};
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside RequestCase.
// Failures then show the case's name instead of its raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

// The three contents differ in length and bytes, so a match with one of them rules out the other
// two.
const std::vector<uint8_t> kKnownBefore = {0x07};
const std::vector<uint8_t> kDeviceImage = {0x01, 0x02, 0x03};
const std::vector<uint8_t> kFileImage = {0x09, 0x09};

class WorkerRequestsTable : public testing::TestWithParam<RequestCase> {};

TEST_P(WorkerRequestsTable, EndsAtTheLastReportAndKnowsTheFusesItLeft) {
    const RequestCase& c = GetParam();
    WorkerRequests requests(c.efuse);
    CMpConfig images;
    requests.WorkerStarted();
    requests.WorkerStartEnded(/*ready=*/true);

    // What an earlier read in the same window taught.
    images.ImageData = kKnownBefore;
    requests.Posted(WM_THREAD_READ);
    requests.Note(WM_OP_SUCCEEDED, &images);
    requests.Note(WM_DEVICE_IMAGE_CHANGED, &images);
    ASSERT_EQ(requests.InFlight(), 0u);

    images.ImageData = kDeviceImage;
    images.FileData = kFileImage;
    requests.Posted(c.request);
    if (c.peekAnsweredBefore) {
        requests.PostedPeek();
    }
    for (size_t i = 0; i < c.reports.size(); ++i) {
        if (c.peekAnsweredBefore == i) {
            EXPECT_TRUE(requests.PeekAnswered());
        }
        EXPECT_EQ(requests.PeekInFlight(), c.peekAnsweredBefore > i) << "before report " << i;
        EXPECT_EQ(requests.InFlight(), c.request) << "before report " << i;
        EXPECT_TRUE(requests.WorkerOwnsImages()) << "before report " << i;
        EXPECT_FALSE(requests.Idle());
        requests.Note(c.reports[i], &images);
    }
    const bool ended = requests.InFlight() == 0;
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(requests.WorkerOwnsImages(), !ended);
    EXPECT_EQ(requests.Idle(), ended);

    const auto known = requests.KnownFuses();
    const auto holds = [&](const std::vector<uint8_t>& bytes) {
        return known && std::vector<uint8_t>(known->begin(), known->end()) == bytes;
    };
    switch (c.fuses) {
        case Fuses::Unknown:
            EXPECT_FALSE(known.has_value());
            break;
        case Fuses::DeviceImage:
            EXPECT_TRUE(holds(kDeviceImage));
            break;
        case Fuses::FileImage:
            EXPECT_TRUE(holds(kFileImage));
            break;
        case Fuses::AsBefore:
            EXPECT_TRUE(holds(kKnownBefore));
            break;
    }
}

// A result alone never ends a device request: the worker still hands the image back after it.
// clang-format off
const RequestCase kRequestCases[] = {
    {"EfuseReadLearnsTheFuses", true, WM_THREAD_READ,
     {WM_PROGRESS, WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::DeviceImage},
    {"EfuseReadThatFailedForgetsThem", true, WM_THREAD_READ,
     {WM_OP_FAILED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::Unknown},
    {"EfuseDownloadBurnsTheFile", true, WM_THREAD_DOWNLOAD,
     {WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::FileImage},
    {"EfuseUpdateThatFailedMayHaveBurntSome", true, WM_THREAD_UPDATE,
     {WM_OP_FAILED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::Unknown},
    {"EfuseUpdateBurnsTheDeviceImage", true, WM_THREAD_UPDATE,
     {WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::DeviceImage},
    {"EfuseEraseLeavesBurntFuses", true, WM_THREAD_ERASE,
     {WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::AsBefore},
    {"DownloadOfAChangedFileEndsUntouched", true, WM_THREAD_DOWNLOAD,
     {WM_DOWNLOAD_FILE_CHANGED}, true, Fuses::AsBefore},
    {"ReadResultAloneKeepsTheImages", true, WM_THREAD_READ,
     {WM_OP_SUCCEEDED}, false, Fuses::AsBefore},
    {"FlashReadKnowsNoFuses", false, WM_THREAD_READ,
     {WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::Unknown},
    {"RefusedFileEndsWhenItsFieldsAreCleared", false, WM_THREAD_LOAD_FILE,
     {WM_OP_FAILED, WM_FILE_IMAGE_LOADED}, true, Fuses::Unknown},
    {"BackupEndsWithItsNotice", false, WM_THREAD_BACKUP,
     {WM_OP_SUCCEEDED, WM_BACKUP_MADE}, true, Fuses::Unknown},
    {"BackupResultAloneKeepsTheImages", false, WM_THREAD_BACKUP,
     {WM_OP_FAILED}, false, Fuses::Unknown},
    {"EfuseReadWithAPeekAnsweredBeforeItsResult", true, WM_THREAD_READ,
     {WM_PROGRESS, WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::DeviceImage, 1},
    {"DownloadWithAPeekAnsweredBeforeItsLastReport", true, WM_THREAD_DOWNLOAD,
     {WM_OP_SUCCEEDED, WM_DEVICE_IMAGE_CHANGED}, true, Fuses::FileImage, 1},
    {"FileLoadWithAPeekAnsweredFirst", false, WM_THREAD_LOAD_FILE,
     {WM_OP_FAILED, WM_FILE_IMAGE_LOADED}, true, Fuses::Unknown, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Requests, WorkerRequestsTable, testing::ValuesIn(kRequestCases),
                         [](const testing::TestParamInfo<RequestCase>& info) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST(WorkerRequestsTest, TheStartAndTheStationOwnTheImagesToo) {
    WorkerRequests requests(/*efuse=*/false);
    EXPECT_FALSE(requests.WorkerOwnsImages());
    // Nobody owns the images here, yet the window may not ask: Idle needs a ready worker as well
    // as free images.
    EXPECT_FALSE(requests.Idle()) << "nothing may be asked of a worker never started";

    requests.WorkerStarted();
    EXPECT_TRUE(requests.WorkerOwnsImages());
    EXPECT_FALSE(requests.Idle());
    requests.WorkerStartEnded(/*ready=*/true);
    EXPECT_TRUE(requests.WorkerReady());
    EXPECT_FALSE(requests.WorkerOwnsImages());
    EXPECT_TRUE(requests.Idle());

    // Recorded apart from Posted, but with the same effect on the images: the window must leave
    // them alone.
    requests.PostedForStation(WM_THREAD_PROGRAM_UNIT);
    EXPECT_TRUE(requests.WorkerOwnsImages());
    EXPECT_EQ(requests.StationRequest(), WM_THREAD_PROGRAM_UNIT);
    // The unit's own reports are not the window's: nothing of the window ends.
    requests.Note(WM_OP_SUCCEEDED, nullptr);
    EXPECT_FALSE(requests.Succeeded());
    // This call gives the images back. The success noted before it did not.
    requests.StationReported();
    EXPECT_FALSE(requests.WorkerOwnsImages());
}

// A peek reads the production log alone: the window may still post its own requests, and the
// station learns only the newest answer, as an older one may have read older settings.
TEST(WorkerRequestsTest, APeekOwnsNothingAndOnlyItsNewestAnswerCounts) {
    WorkerRequests requests(/*efuse=*/false);
    requests.WorkerStarted();
    requests.WorkerStartEnded(/*ready=*/true);
    requests.PostedPeek();
    EXPECT_TRUE(requests.PeekInFlight());
    EXPECT_FALSE(requests.WorkerOwnsImages());
    EXPECT_EQ(requests.StationRequest(), 0u);
    EXPECT_TRUE(requests.Idle()) << "a request of the window only waits behind it";
    requests.PostedPeek();
    EXPECT_FALSE(requests.PeekAnswered()) << "the older answer";
    EXPECT_TRUE(requests.PeekInFlight());
    EXPECT_TRUE(requests.PeekAnswered()) << "the newest answer";
    EXPECT_FALSE(requests.PeekInFlight());
    EXPECT_FALSE(requests.PeekAnswered()) << "an answer of no peek";

    // A unit queued behind a peek: each ends by its own report.
    requests.PostedPeek();
    requests.PostedForStation(WM_THREAD_PROGRAM_UNIT);
    EXPECT_TRUE(requests.PeekAnswered());
    EXPECT_EQ(requests.StationRequest(), WM_THREAD_PROGRAM_UNIT);
    EXPECT_TRUE(requests.WorkerOwnsImages());
    requests.StationReported();
    EXPECT_FALSE(requests.WorkerOwnsImages());
    EXPECT_FALSE(requests.PeekInFlight());
}

TEST(WorkerRequestsTest, AFatalStartLeavesTheWorkerNeverReady) {
    WorkerRequests requests(/*efuse=*/true);
    requests.WorkerStarted();
    requests.WorkerStartEnded(/*ready=*/false);
    // The failed start still returns the images, but Idle stays false, so the window finds no
    // moment to post a request.
    EXPECT_FALSE(requests.WorkerOwnsImages());
    EXPECT_FALSE(requests.WorkerReady());
    EXPECT_FALSE(requests.Idle());
}

}  // namespace
}  // namespace trelvik
