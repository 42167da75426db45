// The main dialog's bookkeeping of its requests: when each request's last report comes, who owns
// the images meanwhile, and what the fuses are known to hold afterwards.
#include <gtest/gtest.h>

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

// One request with the reports that follow it. Only the message numbers are listed, because Note
// gets nothing else from a report but the images.
struct RequestCase {
    std::string name;
    // Given to the constructor. Without it a successful read teaches nothing, and KnownFuses stays
    // empty.
    bool efuse;
    uint32_t request;
    std::vector<uint32_t> reports;
    // The last report ends the request; the ones before it never do.
    bool ends;
    Fuses fuses;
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
    // The start must have ended before a request is posted, since until then the worker owns the
    // images.
    requests.WorkerStartEnded(/*ready=*/true);

    // What an earlier read in the same window taught.
    images.ImageData = kKnownBefore;
    requests.Posted(WM_THREAD_READ);
    requests.Note(WM_OP_SUCCEEDED, &images);
    requests.Note(WM_DEVICE_IMAGE_CHANGED, &images);
    // The preparing read must be over, or the case would begin with two requests at once.
    ASSERT_EQ(requests.InFlight(), 0u);

    // Both images are replaced before the request, while the window owns them. Had the bookkeeping
    // merely pointed at the buffer, AsBefore would now find the new bytes.
    images.ImageData = kDeviceImage;
    images.FileData = kFileImage;
    requests.Posted(c.request);
    for (size_t i = 0; i < c.reports.size(); ++i) {
        // Checked before each report, so for three reports it also proves that the first two did
        // not end the request.
        EXPECT_EQ(requests.InFlight(), c.request) << "before report " << i;
        EXPECT_TRUE(requests.WorkerOwnsImages()) << "before report " << i;
        EXPECT_FALSE(requests.Idle());
        requests.Note(c.reports[i], &images);
    }
    // Zero stands for no request in flight.
    const bool ended = requests.InFlight() == 0;
    EXPECT_EQ(ended, c.ends);
    // Ownership and idleness must change together with the end of the request. In a case whose
    // last report is missing, the worker keeps the images.
    EXPECT_EQ(requests.WorkerOwnsImages(), !ended);
    EXPECT_EQ(requests.Idle(), ended);

    const auto known = requests.KnownFuses();
    const auto holds = [&](const std::vector<uint8_t>& bytes) {
        // An empty result counts as no match and is tested first, so its bytes are not touched.
        // The copy into a vector allows comparing whatever container KnownFuses returns.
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
