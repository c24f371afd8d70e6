// The document's memory: blocks reused within a document, a large tree's pages taken by the tree
// built in its place, everything given back at once, and freed blocks poisoned under
// AddressSanitizer.
#include "xml/ItemStore.h"
#include "xml/LumXMLParser.h"

#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define STORE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORE_TEST_ASAN 1
#endif
#endif
#ifdef STORE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using namespace pelmora;

// Sizes on both sides of the small-block limit and of several classes.
const std::vector<size_t> kSizes = {1, 8, 9, 80, 128, 129, 300, 4096, 4097, 70000};

TEST(ItemStoreTest, BlocksKeepTheirBytesAndShrinkKeepsThePrefix)
{
    TItemStore store;
    std::vector<char*> blocks;
    for (size_t size : kSizes) {
        ASSERT_GE(TItemStore::Capacity(size), size);
        auto* block = static_cast<char*>(store.Allocate(size));
        std::memset(block, int(size & 0x7F), size);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < kSizes.size(); ++i)
        for (size_t j = 0; j < kSizes[i]; ++j)
            ASSERT_EQ(blocks[i][j], char(kSizes[i] & 0x7F)) << "block of " << kSizes[i];
    auto* shrunk = static_cast<char*>(store.Shrink(blocks.back(), kSizes.back(), 100));
    EXPECT_EQ(std::string(shrunk, 100), std::string(100, char(70000 & 0x7F)));
    EXPECT_GT(store.BytesHeld(), 0u);
    store.Reset();
    EXPECT_EQ(store.BytesHeld(), 0u);
}

#ifndef STORE_TEST_ASAN
TEST(ItemStoreTest, RepeatedEditsReuseTheirBlocks)
{
    TItemStore store;
    const auto cycle = [&store] {
        std::vector<std::pair<void*, size_t>> blocks;
        for (int round = 0; round < 50; ++round)
            for (size_t size : kSizes)
                blocks.emplace_back(store.Allocate(size), size);
        for (const auto& [block, size] : blocks)
            store.Release(block, size);
    };
    cycle();
    const size_t held = store.BytesHeld();
    for (int i = 0; i < 20; ++i)
        cycle();
    EXPECT_EQ(store.BytesHeld(), held);
}
#else
TEST(ItemStoreTest, ReleasedBlocksArePoisoned)
{
    TItemStore store;
    for (size_t size : kSizes) {
        void* block = store.Allocate(size);
        EXPECT_FALSE(__asan_address_is_poisoned(block)) << size;
        store.Release(block, size);
        EXPECT_TRUE(__asan_address_is_poisoned(block)) << size;
    }
}
#endif

TEST(ItemStoreTest, ADocumentPastTheHugePageSizeKeepsEveryBlock)
{
    // 40 MiB of small blocks: the later pages are the large ones mapped from the system.
    TItemStore store;
    constexpr size_t kBlock = 4096;
    std::vector<char*> blocks(size_t(40) << 20 >> 12);
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = static_cast<char*>(store.Allocate(kBlock));
        std::memset(blocks[i], int(i % 251), kBlock);
    }
    EXPECT_GE(store.BytesHeld(), blocks.size() * kBlock);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(std::string(blocks[i], kBlock), std::string(kBlock, char(i % 251))) << i;
#ifdef STORE_TEST_ASAN
    store.Release(blocks.back(), kBlock);
    EXPECT_TRUE(__asan_address_is_poisoned(blocks.back()));
#endif
    store.Reset();
    EXPECT_EQ(store.BytesHeld(), 0u);
}

TEST(ItemStoreTest, ATreeBuiltInPlaceOfALargeOneTakesItsPagesAndGivesBackTheRest)
{
    TItemStore store;
    constexpr size_t kBlock = 4096;
    const auto build = [&store](size_t bytes) {
        char* last = nullptr;
        for (size_t i = 0; i < bytes / kBlock; ++i) {
            last = static_cast<char*>(store.Allocate(kBlock));
            std::memset(last, 0x5A, kBlock);
        }
        return last;
    };
    char* const last = build(size_t(40) << 20);
    const size_t held = store.BytesHeld();
    store.ResetKeepingPages();
    // The large pages wait, poisoned, for the next tree; the small ones went to the allocator.
    EXPECT_GT(store.BytesHeld(), size_t(32) << 20);
    EXPECT_LT(store.BytesHeld(), held);
#ifdef STORE_TEST_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(last));
#else
    (void)last;
#endif
    // A tree as large takes them instead of new ones, and nothing is left to give back.
    build(size_t(40) << 20);
    EXPECT_EQ(store.BytesHeld(), held);
    store.ReturnFreedMemory();
    EXPECT_EQ(store.BytesHeld(), held);
    // A small tree takes none: once it is built, they go.
    store.ResetKeepingPages();
    build(kBlock);
    store.ReturnFreedMemory();
    EXPECT_LT(store.BytesHeld(), size_t(1) << 20);
    store.ResetKeepingPages();
    store.Reset();
    EXPECT_EQ(store.BytesHeld(), 0u);
}

TEST(ItemStoreTest, ItemsMoveOnlyWithinTheirDocument)
{
    TLumXMLParser first(nullptr);
    TLumXMLParser second(nullptr);
    TXMLItem* a = first.Root()->New();
    TXMLItem* b = first.Root()->New();
    TXMLItem* other = second.Root()->New();
    EXPECT_THROW(a->SetParent(other), std::invalid_argument);
    EXPECT_THROW(a->SetParent(nullptr), std::invalid_argument);
    EXPECT_THROW(first.Root()->SetParent(a), std::invalid_argument);
    EXPECT_EQ(first.Root()->Count(), 2);
    a->SetParent(b);
    EXPECT_EQ(first.Root()->Count(), 1);
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(b->Items(0), a);
    EXPECT_EQ(a->Parent(), b);
}

TEST(ItemStoreTest, NamesAndTextsSurviveTheirOwnReplacement)
{
    TLumXMLParser parser(nullptr);
    TXMLItem* item = parser.Root()->New();
    const std::string longText(5000, 't');
    for (const std::string& text : {std::string("short"), longText, std::string(200, 'm')}) {
        item->SetText(text);
        item->SetText(item->Text());  // the new value is the old one's own bytes
        EXPECT_EQ(item->Text(), text);
        item->SetText(item->Text().substr(1));
        EXPECT_EQ(item->Text(), text.substr(1));
        item->SetName(item->Text().substr(0, 3));
        EXPECT_EQ(item->Name(), text.substr(1, 3));
    }
    TXMLItem* child = item->ItemByName(item->Name());  // a view of another item's name
    EXPECT_EQ(child->Name(), item->Name());
}

TEST(ItemStoreTest, ClearEmptiesNamesKeptInTheItemAndInTheStore)
{
    for (const std::string& name : {std::string("abc"), std::string("eightchr"),
                                    std::string("a-longer-name")}) {
        TXMLItem plain;  // no document memory until it needs some
        plain.SetName(name);
        plain.SetText("t");
        plain.Clear();
        EXPECT_EQ(plain.Name(), "") << name;
        EXPECT_EQ(plain.Text(), "") << name;

        TLumXMLParser parser(nullptr);
        TXMLItem* child = parser.Root()->New();
        child->SetName(name);
        child->New()->SetName(name);
        EXPECT_EQ(child->Items(0)->Name(), name);
        child->Clear();
        EXPECT_EQ(child->Name(), "") << name;
        EXPECT_EQ(child->Count(), 0) << name;
        parser.Root()->SetName(name);
        parser.Clear();
        EXPECT_EQ(parser.Root()->Name(), "") << name;
    }
}

} // namespace
