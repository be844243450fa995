/*
 * Runs the utility's buffer calls against a simulated phone that can be told which system call to
 * fail, and checks the return value, the logged error lines, the caller's record and what the host
 * still counts as held. A test first picks a mode with useIon() or openIon(), which swap both the
 * phone and the utility, then arms host::fail(), and only then makes the call under test, so that
 * the setup is not hit by the failure. Legacy and Standard differ in their system calls and
 * messages, so shared behaviour is tested through BothModes and the rest through Memory.
 */
#include "base/Address.h"
#include "utility/UtilityTest.h"

#include <platform/ImageBuffer.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using host::Call;
using host::Held;
using host::IonMode;
using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// The messages print this size in hexadecimal, so the tests that expect "0x2000" in an error line
// must change along with it.
constexpr uint32_t kSize = 0x2000;

// Matches a record that names no buffer. The descriptor is -5, not 0 or -1: 0 could be a real
// descriptor, and -1 marks a plain heap block in StandardReleaseOfMemoryFromElsewhere.
auto hasNoMemory()
{
    return AllOf(Field(&XMEM_BUF_INFO::memID, -5), Field(&XMEM_BUF_INFO::virtAddr, 0u),
                 Field(&XMEM_BUF_INFO::phyAddr, 0u));
}

// Lets one test go through several modes or failures, each on a phone of its own, so that call
// counts, held resources and armed failures of one round do not reach the next.
class Memory : public UtilityTest {
protected:
    /// Ends what went before, and goes on with an uninitialised utility on a fresh phone.
    void useIon(IonMode mode, std::string_view heapName = host::Phone{}.ionHeapName)
    {
        // Comes before usePhone(), so that the old utility gives back its descriptors to the phone
        // that handed them out. It may also be called on a utility that was never initialised.
        utility->uninit();
        host::Phone phone = smallPhone();
        phone.ionMode = mode;
        phone.ionHeapName = heapName;
        usePhone(phone);
        // The pointer from createInstance() is owned here, and reset() deletes the previous
        // utility.
        utility.reset(NSVORN::VornUtility::createInstance());
    }

    void openIon(IonMode mode)
    {
        useIon(mode);
        EXPECT_EQ(utility->init(), 1);
    }

    // Uses EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the test therefore goes on with the record as the call left
    // it.
    XMEM_BUF_INFO allocate()
    {
        XMEM_BUF_INFO buffer{.size = kSize};
        EXPECT_EQ(utility->allocVirtBuf(&buffer), 0);
        return buffer;
    }
};

// The utility is left uninitialised, so a test can also look at calls made before init(), and the
// others must call init() themselves.
class BothModes : public Memory, public testing::WithParamInterface<IonMode> {
protected:
    BothModes() { useIon(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Memory, BothModes, testing::Values(IonMode::Legacy, IonMode::Standard),
                         [](const auto& test) {
                             return test.param == IonMode::Legacy ? "Legacy" : "Standard";
                         });

TEST_P(BothModes, BufferIsWritableAndCachedOnlyOnRequest)
{
    ASSERT_EQ(utility->init(), 1);
    // The first pair fixes the type of the list, and the braces after it are converted to that
    // type. Flags of 3 are expected for a noncacheFlag of 0 alone; 1 and 7 both give 0, so the
    // field counts as zero or nonzero and not by its value.
    for (const auto& [noncache, flags] : {std::pair{0u, 3u}, {1u, 0u}, {7u, 0u}}) {
        XMEM_BUF_INFO buffer{.size = kSize, .noncacheFlag = noncache};
        ASSERT_EQ(utility->allocVirtBuf(&buffer), 0);
        EXPECT_EQ(host::ionBuffer(buffer.memID).size, kSize);
        EXPECT_EQ(host::ionBuffer(buffer.memID).flags, flags);
        // Writing all 0x2000 bytes shows that the whole buffer is mapped, not just its start.
        std::memset(vorn::toPointer(buffer.virtAddr), 0, kSize);
        EXPECT_EQ(utility->mapPhyAddr(&buffer), 0);
        EXPECT_EQ(utility->unmapPhyAddr(&buffer), 0);
        EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
    }
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_P(BothModes, NullRecordIsRefused)
{
    // Without this, allocVirtBuf() would return -1 for want of an open device, and the null check
    // would not be what is tested.
    ASSERT_EQ(utility->init(), 1);
    EXPECT_EQ(utility->allocVirtBuf(nullptr), -1);
    EXPECT_EQ(utility->mapPhyAddr(nullptr), -1);
    EXPECT_EQ(utility->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, nullptr), -1);
    EXPECT_EQ(utility->freeVirtBuf(nullptr), -1);
    EXPECT_THAT(errorLines(),
                ElementsAre("[allocVirtBuf]pInfo is NULL\n", "[mapPhyAddr]pInfo is NULL\n",
                            "[cacheSyncbyRange]pInfo is NULL\n", "[freeVirtBuf]pInfo is NULL\n"));
}

TEST_P(BothModes, RecordWithoutMemoryIsRefused)
{
    ASSERT_EQ(utility->init(), 1);
    // memID keeps its default of -5. Legacy messages print it as unsigned hexadecimal, 0xfffffffb,
    // and the Standard one as -5.
    XMEM_BUF_INFO idle{.size = kSize};
    EXPECT_EQ(utility->mapPhyAddr(&idle), -1);
    EXPECT_EQ(utility->freeVirtBuf(&idle), -1);
    if (GetParam() == IonMode::Legacy) {
        EXPECT_THAT(errorLines(), ElementsAre("[mapPhyAddr]ion_import fail, memID(0xfffffffb)",
                                              "[freeVirtBuf]ion_import fail, memID(0xfffffffb)"));
    } else {
        // The release reports size(0) although the record says 0x2000, so the size in this message
        // is not the record's.
        EXPECT_THAT(errorLines(),
                    ElementsAre("[mapPhyAddr]don't support zdq mapPhyAddr api, memID(-5)",
                                "[freeVirtBuf]Try to free a buf with va(0x0) or size(0). "
                                "allocVirtBuf_AOSP_ion failed before?"));
    }

    // In a zero-filled record, the descriptor is not negative.
    XMEM_BUF_INFO zeroed{.memID = 0};
    // A check for negative descriptors alone would let this record through.
    EXPECT_EQ(utility->freeVirtBuf(&zeroed), -1);
}

TEST_P(BothModes, InitAndUninitMayComeInAnyOrder)
{
    XMEM_BUF_INFO buffer{.size = kSize};
    EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
    EXPECT_EQ(utility->uninit(), 1);

    // The second round shows that a closed utility can be opened again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(utility->init(), 1);
        ASSERT_EQ(utility->allocVirtBuf(&buffer), 0);
        // A repeated init() must neither make the outstanding buffer unusable nor leave an
        // additional descriptor behind, which the check of host::held() below would reveal.
        ASSERT_EQ(utility->init(), 1);
        EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
        EXPECT_EQ(utility->uninit(), 1);
        EXPECT_EQ(utility->uninit(), 1);
        EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
        EXPECT_EQ(host::held(), Held{});
    }
}

TEST_F(Memory, FailedInitHoldsNothingAndCanBeRepeated)
{
    // In Standard mode, init() opens three times: first the probe that chooses the mode, then the
    // camera memory device, then the ion device. Hence nth is 2 and 3 here, while a failure of the
    // first open only changes the mode, as FailedProbeChoosesTheStandardMode shows.
    const struct {
        IonMode mode;
        Call call;
        unsigned nth;
        const char* error;
    } cases[] = {
        {IonMode::Legacy, Call::IonOpen, 1, "[init]ion device open FAIL "},
        {IonMode::Standard, Call::Open, 2, "[init]CAM MEM open failed, errno(5):"},
        {IonMode::Standard, Call::Open, 3, "[init]ion dev open failed, errno(5):"},
    };
    for (const auto& [mode, call, nth, error] : cases) {
        SCOPED_TRACE(error);
        useIon(mode);
        host::fail(call, nth);
        EXPECT_EQ(utility->init(), 0);
        EXPECT_THAT(errorLines(), ElementsAre(StartsWith(error)));
        // When the third open fails, the descriptor from the second has to be closed again.
        EXPECT_EQ(host::held(), Held{});
        EXPECT_EQ(utility->uninit(), 1);
        EXPECT_EQ(utility->init(), 1);
    }
}

TEST_F(Memory, FailedProbeChoosesTheStandardMode)
{
    // Fails the first open, which is the probe. The two that follow succeed and make up the two
    // descriptors expected below, and the legacy ion_open is not tried.
    host::fail(Call::Open);
    EXPECT_EQ(utility->init(), 1);
    EXPECT_EQ(host::callCount(Call::IonOpen), 0u);
    EXPECT_EQ(host::held(), Held{.descriptors = 2});
    EXPECT_THAT(errorLines(),
                ElementsAre(StartsWith("[init]open ion dev failed. Force to aosp ion. getpid[0x")));
}

TEST_F(Memory, LegacyBufferGetsADeviceAddressAndIsSynchronised)
{
    openIon(IonMode::Legacy);
    for (const auto& [security, coherence] : {std::pair{0u, 0u}, {5u, 9u}}) {
        XMEM_BUF_INFO buffer{.size = kSize, .securityFlag = security, .coherenceFlag = coherence};
        ASSERT_EQ(utility->allocVirtBuf(&buffer), 0);
        EXPECT_EQ(utility->mapPhyAddr(&buffer), 0);
        // An address above 32 bits shows any narrowing on its way into the record.
        EXPECT_GT(buffer.phyAddr, UINT32_MAX);
        for (auto operation :
             {XMEM_CACHECTRL_FLUSH, XMEM_CACHECTRL_INVALIDATE, XMEM_CACHECTRL_FLUSH})
            EXPECT_EQ(utility->cacheSyncbyRange(operation, &buffer), 0);
        // The value 2 is neither of the two operations used above. It must be refused without
        // being counted as a synchronisation.
        EXPECT_EQ(utility->cacheSyncbyRange(XMEM_CACHECTRL_ENUM{2}, &buffer), -1);
        // The last two numbers count the operations that reached the buffer: two flushes and one
        // invalidation, from the three calls in the loop.
        EXPECT_THAT(host::ionBuffer(buffer.memID),
                    FieldsAre(kSize, 0u, buffer.phyAddr, security, coherence, 2u, 1u));
        EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
    }
    EXPECT_THAT(errorLines(), testing::Each("[cacheSyncbyRange]ERR cmd(2)"));
}

TEST_F(Memory, FailedLegacyAllocationHoldsNothing)
{
    // The calls stand in the order in which an allocation makes them, so each later row has more
    // to undo: the handle, then the shared descriptor as well.
    const std::pair<Call, testing::Matcher<const std::string&>> cases[] = {
        {Call::IonAlloc, "[allocVirtBuf]ion_alloc fail, size(0x2000)"},
        {Call::IonShare, "[allocVirtBuf]ion_share fail"},
        // The share descriptor's number is the host's choice; the size is ours.
        {Call::IonMmap, testing::MatchesRegex(R"(\[allocVirtBuf\]Cannot map ion buffer\. )"
                                              R"(memID\(0x[0-9a-f]+\)/size\(0x2000\)/va\(.*\))")},
    };
    for (const auto& [call, error] : cases) {
        SCOPED_TRACE(static_cast<int>(call));
        openIon(IonMode::Legacy);
        host::fail(call);
        XMEM_BUF_INFO buffer{.size = kSize};
        EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
        EXPECT_THAT(buffer, hasNoMemory());
        EXPECT_THAT(errorLines(), ElementsAre(error));
        // The one descriptor left is the ion device, which stays open after a failed Legacy
        // allocation.
        EXPECT_EQ(host::held(), Held{.descriptors = 1});
    }

    // A fresh phone starts its call counts anew, so the zero below shows that an empty request is
    // refused before the ion device is asked.
    openIon(IonMode::Legacy);
    XMEM_BUF_INFO empty;
    EXPECT_EQ(utility->allocVirtBuf(&empty), -1);
    EXPECT_THAT(errorLines(), ElementsAre("[allocVirtBuf]alloc size 0!"));
    EXPECT_EQ(host::callCount(Call::IonAlloc), 0u);
}

TEST_F(Memory, FailedAllocationForgetsTheFreedBufferOfAReusedRecord)
{
    const struct {
        IonMode mode;
        std::optional<Call> call; // None where the size is refused.
        uint32_t size = kSize;
    } cases[] = {
        {IonMode::Legacy, std::nullopt, 0},      {IonMode::Legacy, Call::IonAlloc},
        {IonMode::Legacy, Call::IonShare},       {IonMode::Legacy, Call::IonMmap},
        {IonMode::Standard, Call::IonHeapCount}, {IonMode::Standard, Call::IonHeaps},
        {IonMode::Standard, Call::IonAllocFd},   {IonMode::Standard, Call::Mmap},
    };
    for (const auto& [mode, call, size] : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(mode) << ' ' << (call ? static_cast<int>(*call) : -1));
        openIon(mode);
        // freeVirtBuf() leaves the old descriptor number in the record. Once another buffer gets
        // the same number, the stale record names memory that belongs to someone else.
        XMEM_BUF_INFO reused = allocate();
        ASSERT_EQ(utility->freeVirtBuf(&reused), 0);
        // The freed descriptor's number goes to the next one opened.
        XMEM_BUF_INFO other = allocate();
        ASSERT_EQ(other.memID, reused.memID);

        if (call)
            host::fail(*call);
        reused.size = size;
        EXPECT_EQ(utility->allocVirtBuf(&reused), -1);
        EXPECT_EQ(reused.memID, kNoMemID);
        EXPECT_EQ(reused.virtAddr, 0u);

        // Had the failed allocation kept the old number, this release would hit the other buffer,
        // which the next line checks is still there.
        EXPECT_EQ(utility->freeVirtBuf(&reused), -1);
        EXPECT_EQ(host::ionBuffer(other.memID).size, kSize);
        // In Standard mode the failed system call has also closed the ion device, yet a buffer
        // allocated earlier can still be released.
        EXPECT_EQ(utility->freeVirtBuf(&other), 0);
    }
}

TEST_F(Memory, FailedLegacyRequestDropsItsImportedReference)
{
    const struct {
        Call call;
        const char* mapError;
        const char* syncError;
        int referencesLeft;
    } cases[] = {
        {Call::IonImport, "[mapPhyAddr]ion_import fail, memID(0x",
         "[cacheSyncbyRange]ion_import fail, memId(0x", 0},
        {Call::IonCustom, "[mapPhyAddr]IOCTL[ION_IOC_CUSTOM] Config Buffer failed!",
         "[cacheSyncbyRange]CAN NOT SYNC memID/(0x", 0},
        {Call::IonFree, "[mapPhyAddr]ion_free fail", "[cacheSyncbyRange]ion_free fail", 2},
    };
    for (const auto& [call, mapError, syncError, referencesLeft] : cases) {
        SCOPED_TRACE(mapError);
        openIon(IonMode::Legacy);
        XMEM_BUF_INFO buffer = allocate();
        // Two failures cover one call in mapPhyAddr() and one in cacheSyncbyRange(), so
        // freeVirtBuf() works normally. For IonFree this means two references that could not be
        // dropped, hence 2 in the table; in the other rows nothing may remain.
        host::fail(call, 1, 2);
        EXPECT_EQ(utility->mapPhyAddr(&buffer), -1);
        EXPECT_EQ(utility->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, &buffer), -1);
        EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
        EXPECT_THAT(errorLines(), ElementsAre(StartsWith(mapError), StartsWith(syncError)));
        expectLeftOver({.handles = referencesLeft});
    }
}

TEST_F(Memory, ReleaseLeavesOnlyWhatWasRefused)
{
    // These are the two kinds of remainder: a handle that was not given back, or a mapping that
    // was not removed and keeps its buffer alive.
    constexpr Held kReference{.handles = 1};
    constexpr Held kMapping{.buffers = 1, .mappings = 1};
    // A Legacy release calls ion_free twice, so the table fails the first and the second in turn.
    // Either way one handle is left, and the remaining steps must still be carried out. A single
    // failed import gives -1 but leaves nothing, whereas an import that keeps failing leaves a
    // handle.
    const struct {
        IonMode mode;
        Call call;
        unsigned nth, times;
        const char* error; // Null where the failure goes unreported.
        Held left;
    } cases[] = {
        {IonMode::Legacy, Call::IonImport, 1, 1, "ion_import fail, memID(0x", {}},
        {IonMode::Legacy, Call::IonImport, 1, host::kAlways, "ion_import fail", kReference},
        {IonMode::Legacy, Call::IonFree, 1, 1, "ion_free fail", kReference},
        {IonMode::Legacy, Call::IonMunmap, 1, 1, nullptr, kMapping},
        {IonMode::Legacy, Call::IonShareClose, 1, 1, "ion_share_close fail", {}},
        {IonMode::Legacy, Call::IonFree, 2, 1, "ion_free fail", kReference},
        {IonMode::Standard, Call::Munmap, 1, 1, "munmap Failed: ", kMapping},
    };
    for (const auto& [mode, call, nth, times, error, left] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(call) << ' ' << nth << ' ' << times);
        openIon(mode);
        XMEM_BUF_INFO buffer = allocate();
        host::fail(call, nth, times);
        // A null error also means that the release returns 0. This holds for the Legacy munmap
        // alone; the same failure in Standard mode returns -1 with a message.
        EXPECT_EQ(utility->freeVirtBuf(&buffer), error ? -1 : 0);
        if (error) {
            EXPECT_THAT(errorLines(),
                        ElementsAre(StartsWith(std::string{"[freeVirtBuf]"} + error)));
        }
        expectLeftOver(left);
    }
}

TEST_F(Memory, SecondLegacyReleaseGoesNoFurtherThanTheImport)
{
    openIon(IonMode::Legacy);
    XMEM_BUF_INFO buffer = allocate();
    ASSERT_EQ(utility->freeVirtBuf(&buffer), 0);
    EXPECT_EQ(utility->freeVirtBuf(&buffer), -1);
    // The record still holds the closed descriptor's number, so the import is attempted and the
    // host notes it. Exactly one entry means that no later step touched the closed descriptor.
    EXPECT_THAT(host::takeMisuse(), ElementsAre(StartsWith("ion_import on a closed")));
}

TEST_F(Memory, StandardModeHasNoDeviceAddressAndNoSynchronisation)
{
    openIon(IonMode::Standard);
    XMEM_BUF_INFO buffer = allocate();
    // Returns 0 without supplying an address, so in this mode callers can't take success as proof
    // that phyAddr is usable.
    EXPECT_EQ(utility->mapPhyAddr(&buffer), 0);
    EXPECT_EQ(buffer.phyAddr, 0u);
    EXPECT_EQ(utility->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, &buffer), -1);
    EXPECT_THAT(errorLines(), ElementsAre(StartsWith("[cacheSyncbyRange]ion_import fail, memId(")));
    EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
}

TEST_F(Memory, FailedStandardAllocationClosesTheIonDeviceUntilTheNextInit)
{
    const std::pair<Call, const char*> cases[] = {
        {Call::IonHeapCount, "[allocVirtBuf]ion_query_heap_cnt Failed: "},
        {Call::IonHeaps, "[allocVirtBuf]ion_query_get_heaps Failed: "},
        {Call::IonAllocFd, "[allocVirtBuf]ION_IOC_ALLOC Failed: "},
        {Call::Mmap, "[allocVirtBuf]<allocVirtBuf>: Failed: mmap: "},
    };
    for (const auto& [call, error] : cases) {
        SCOPED_TRACE(error);
        openIon(IonMode::Standard);
        host::fail(call);
        XMEM_BUF_INFO buffer{.size = kSize};
        EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
        // The first failure closed the ion device, so this attempt stops at the heap count, the
        // first request an allocation makes. That is why the second error line is the one from
        // cases[0] in every row.
        EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
        EXPECT_THAT(buffer, hasNoMemory());
        EXPECT_THAT(errorLines(), ElementsAre(StartsWith(error), StartsWith(cases[0].second)));
        EXPECT_EQ(host::held(), Held{.descriptors = 1});

        // Needs no uninit() before it: init() reopens the ion device beside the descriptor that
        // stayed open.
        ASSERT_EQ(utility->init(), 1);
        buffer = allocate();
        EXPECT_EQ(utility->freeVirtBuf(&buffer), 0);
    }
}

TEST_F(Memory, StandardHeapNeedsItsExactName)
{
    useIon(IonMode::Standard, "qel_ion_mm_heap2");
    ASSERT_EQ(utility->init(), 1);
    // As a record that is used again would hold them.
    XMEM_BUF_INFO buffer{.size = kSize, .memID = 3, .virtAddr = 0x1000};
    // The old descriptor 3 and address 0x1000 must be gone afterwards, even though the failure
    // comes before any memory is allocated.
    EXPECT_EQ(utility->allocVirtBuf(&buffer), -1);
    EXPECT_THAT(buffer, hasNoMemory());
    EXPECT_THAT(errorLines(), ElementsAre(StartsWith("[allocVirtBuf]get_ion_heap_id Failed: ")));
    EXPECT_EQ(host::held(), Held{.descriptors = 1});
}

TEST_F(Memory, StandardReleaseOfMemoryFromElsewhere)
{
    openIon(IonMode::Standard);
    // The address sanitizer reports this block if it is not freed.
    XMEM_BUF_INFO block{.size = 16, .memID = -1, .virtAddr = vorn::toAddress(std::malloc(16))};
    EXPECT_EQ(utility->freeVirtBuf(&block), 0);

    // After one allocation and one release this utility's own tally is even, so the foreign buffer
    // below is one release too many.
    XMEM_BUF_INFO own = allocate();
    EXPECT_EQ(utility->freeVirtBuf(&own), 0);
    NSVORN::VornUtility other;
    ASSERT_EQ(other.init(), 1);
    XMEM_BUF_INFO foreign{.size = kSize};
    EXPECT_EQ(other.allocVirtBuf(&foreign), 0);
    other.uninit();

    // The release is reported but still returns 0. The mapping goes, while the buffer and its
    // descriptor remain, as the last check expects.
    EXPECT_EQ(utility->freeVirtBuf(&foreign), 0);
    EXPECT_THAT(errorLines(), ElementsAre("[freeVirtBuf]Free more than Alloc?"));
    expectLeftOver({.buffers = 1, .descriptors = 1});
}

TEST_F(Memory, ImageBufferIsUnlockedAndThenReleased)
{
    struct Buffer : zcam::IImageBuffer {
        MOCK_METHOD(bool, unlockForUser, (const char*), (override));
        MOCK_METHOD(void, releaseRef, (const void*), (override));
    } buffer;
    // Ties the two expectations to their order. Each is met by exactly one call, so a second
    // unlock or release would fail the test too.
    const testing::InSequence inOrder;
    EXPECT_CALL(buffer, unlockForUser(testing::StrEq("VornUtility")));
    EXPECT_CALL(buffer, releaseRef(&buffer));

    zcam::IImageBuffer* pointer = &buffer;
    EXPECT_EQ(utility->deallocBuffer(pointer), 1);
    EXPECT_EQ(utility->ImageallocBuffer(pointer, 1, 2, 3, {}), 1);
    // ImageallocBuffer() returns 1 and yet gives no buffer, so the pointer has to be checked and
    // not the return value.
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(utility->deallocBuffer(pointer), 0);
}

} // namespace
