// The clipboard and global memory: opening, ownership of the data, metafile pictures freed with
// the clipboard's data, lock counts and handles that fit in 32 bits.
#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/sysresources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Makes up distinct handles from small numbers, 0x1000 for 1 and 0x2000 for 2. No real window
// stands behind them, so they serve only to be told apart.
HWND Window(int n) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000 * n));
}

// A metafile picture in a moveable block, as a program puts it on the clipboard.
HGLOBAL MetafilePicture() {
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    picture->mm = MM_ANISOTROPIC;
    // CloseMetaFile ends the recording and turns the device context into a metafile, whose handle
    // then belongs to the picture in the block.
    picture->hMF = CloseMetaFile(dc);
    GlobalUnlock(block);
    return block;
}

TEST(Clipboard, IsOpenedByOneWindowAtATime) {
    ASSERT_TRUE(OpenClipboard(Window(1)));
    EXPECT_FALSE(OpenClipboard(Window(2)));
    EXPECT_TRUE(CloseClipboard());
    // The clipboard is already closed, so a second close fails. A null window may open it all the
    // same.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, DataIsReadAndWrittenOnlyWhileOpen) {
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
    // A refused block still belongs to the caller, which is why the same handle can be offered
    // again below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);
    EXPECT_EQ(GetClipboardData(CF_METAFILEPICT), nullptr);
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    // Whether a format is there can be asked while the clipboard is closed; reading the data
    // cannot be done then.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GlobalFlags(text), GMEM_INVALID_HANDLE); // freed with the clipboard's data
}

TEST(Clipboard, FreesAMetafilePictureWithItsMetafile) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Counted after emptying, so that data left by an earlier test does not enter the comparison.
    const SystemResourceCounts empty = CurrentSystemResources();
    SetClipboardData(CF_METAFILEPICT, MetafilePicture());
    SetClipboardData(CF_METAFILEPICT, MetafilePicture()); // replaces the first
    SystemResourceCounts one = empty;
    // Two pictures were put in but one may remain. Had the replaced one kept its metafile or its
    // block, the counts would be up by 2.
    one.metafiles += 1;
    one.globalBlocks += 1;
    EXPECT_EQ(CurrentSystemResources(), one);
    EmptyClipboard();
    EXPECT_EQ(CurrentSystemResources(), empty);
    CloseClipboard();
}

TEST(GlobalMemory, LocksCountAndHandlesFitInALong) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalHandleFromLong(GlobalHandleToLong(block)), block);
    EXPECT_EQ(GlobalSize(block), 8u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    // GHND asks for zeroed memory, and the last of the 8 bytes is checked.
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(GlobalLock(block), bytes);
    // The flags carry the lock count, 2 after two locks of the same block.
    EXPECT_EQ(GlobalFlags(block), 2u);
    // Unlocking tells whether the block is still locked: true as the count goes from 2 to 1, false
    // when it reaches 0 and false again on a block that is not locked.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
    // GlobalFree gives null on success and hands the handle back on failure, so the second free of
    // the block shows up as the handle.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(block), nullptr);
}

TEST(GlobalMemory, AnEmptyMoveableBlockIsDiscardedAndCannotBeLocked) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFlags(block), GMEM_DISCARDED);
    GlobalFree(block);
    // A fixed block of no bytes, unlike a moveable one, still has an address to lock.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
    EXPECT_NE(GlobalLock(fixed), nullptr);
    GlobalUnlock(fixed);
    GlobalFree(fixed);
}

TEST(GlobalMemory, AFaultFailsTheChosenAllocation) {
    // The count defaults to 1, the very next call; the allocation after it goes through because a
    // fault strikes once.
    FailResourceCall(ResourceCall::GlobalAlloc);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4), nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
}

} // namespace
