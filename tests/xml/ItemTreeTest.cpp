// The item tree and its component: operations, their change reports, Clear, the interface.
#include "xml/LumXMLParser.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace pelmora;
using enginetest::Dump;
using enginetest::EventLog;
using enginetest::MessageOf;

std::vector<std::string> ChildNames(const TXMLItem& item)
{
    std::vector<std::string> names;
    for (int i = 0; i < item.Count(); ++i)
        names.emplace_back(item.Items(i)->Name());
    return names;
}

void AddChildren(TXMLItem& item, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        item.New()->SetName(name);
}

// A component whose tree's change reports are recorded in order.
class ItemTreeTest : public ::testing::Test {
protected:
    ItemTreeTest()
    {
        parser.SetXMLItemChanged([this](TObject* sender, TXMLItem* item) {
            EXPECT_EQ(sender, static_cast<TObject*>(&parser));
            changes.push_back(item);
            if (onChange)
                onChange(item);
        });
    }

    TLumXMLParser parser{nullptr};
    TXMLItem* root = parser.Root();
    std::vector<TXMLItem*> changes;
    std::function<void(TXMLItem*)> onChange;
};

TEST(ComponentTest, NewComponentHasAnEmptyRootAndNothingAssigned)
{
    TLumXMLParser parser(nullptr);
    const TXMLItem* root = parser.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "");
    EXPECT_EQ(root->Text(), "");
    EXPECT_EQ(root->Attributes().Count(), 0);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Parser(), &parser);
    EXPECT_TRUE(parser.CrLfInAsString());
    EXPECT_EQ(parser.StyleSheet(), "");
    EXPECT_FALSE(parser.XMLItemChanged());
    EXPECT_FALSE(parser.OnLoaded());
    EXPECT_FALSE(parser.OnCleared());
    EXPECT_FALSE(parser.OnSaved());
    EXPECT_FALSE(parser.BeforeLoad());
    EXPECT_FALSE(parser.BeforeSave());
    EXPECT_FALSE(parser.BeforeClear());
}

TEST_F(ItemTreeTest, NewAppendsAndReportsTheParentWithTheChildAlreadyLast)
{
    AddChildren(*root, {"first"});
    changes.clear();
    onChange = [this](TXMLItem* item) {
        ASSERT_EQ(item, root);
        ASSERT_EQ(root->Count(), 2);
        EXPECT_EQ(root->Items(1)->Name(), "");
    };
    TXMLItem* child = root->New();
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{root}));
    EXPECT_EQ(root->Items(1), child);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(child->Parser(), &parser);
    EXPECT_TRUE(child->CrLfInAsString());
    EXPECT_EQ(child->Name(), "");
    EXPECT_EQ(child->Text(), "");

    onChange = nullptr;
    TXMLItem* grandchild = child->New();
    EXPECT_EQ(changes.back(), child);
    EXPECT_EQ(grandchild->Parser(), &parser);
    EXPECT_EQ(grandchild->Parent(), child);
    EXPECT_EQ(root->IndexOf(child), 1);
    EXPECT_EQ(root->IndexOf(grandchild), -1);
    EXPECT_EQ(root->IndexOf(nullptr), -1);
}

TEST(ItemTest, ItemOutsideAnyComponentWorksSilently)
{
    TXMLItem item;
    EXPECT_EQ(item.Parser(), nullptr);
    TXMLItem* child = item.New();
    EXPECT_EQ(child->Parser(), nullptr);
    EXPECT_EQ(child->Parent(), &item);
    child->SetName("a");
    child->SetText("t");
    TXMLItem* found = item.ItemByName("b");
    EXPECT_EQ(found->Name(), "b");
    EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"a", "b"}));
    item.Delete(0);
    EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"b"}));
}

TEST_F(ItemTreeTest, SetParserReachesTheWholeSubtree)
{
    TXMLItem* child = root->New();
    TXMLItem* grandchild = child->New();
    TXMLItem* second = child->New();
    changes.clear();

    child->SetParser(nullptr);
    EXPECT_EQ(grandchild->Parser(), nullptr);
    EXPECT_EQ(second->Parser(), nullptr);
    grandchild->SetText("unreported");
    EXPECT_TRUE(changes.empty());

    child->SetParser(&parser);
    EXPECT_EQ(second->Parser(), &parser);
    grandchild->SetText("reported");
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{grandchild}));
}

TEST_F(ItemTreeTest, ItemByNameCreatesANamedChildReportingParentThenChild)
{
    AddChildren(*root, {"title"});
    changes.clear();
    onChange = [this](TXMLItem* item) {
        if (item == root) {
            EXPECT_EQ(root->Items(root->Count() - 1)->Name(), "") << "named before the report";
        }
    };
    TXMLItem* link = root->ItemByName("Link");
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Items(1), link);
    EXPECT_EQ(link->Name(), "Link");
    EXPECT_EQ(link->Text(), "");
    EXPECT_EQ(link->Attributes().Count(), 0);
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{root, link}));

    changes.clear();
    EXPECT_EQ(root->ItemByName("LINK"), link);
    EXPECT_EQ(root->ItemByName("TiTlE"), root->Items(0));
    EXPECT_TRUE(changes.empty());
}

TEST_F(ItemTreeTest, ItemByNameFindsTheLowestPosition)
{
    AddChildren(*root, {"x", "Item", "item"});
    EXPECT_EQ(root->ItemByName("ITEM"), root->Items(1));
}

struct IndexOfNameCase {
    const char* name;
    std::string lookup;
    int start;
    int index;
    friend void PrintTo(const IndexOfNameCase& c, std::ostream* out) { *out << c.name; }
};

class IndexOfNameTest : public ::testing::TestWithParam<IndexOfNameCase> {};

TEST_P(IndexOfNameTest, FindsTheFirstMatchAtOrAfterStart)
{
    TXMLItem item;
    AddChildren(item, {"a", "B", "a", "", "ab"});
    EXPECT_EQ(item.IndexOfName(GetParam().lookup, GetParam().start), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Children, IndexOfNameTest,
    ::testing::Values(IndexOfNameCase{"First", "a", 0, 0},
                      IndexOfNameCase{"IgnoresCase", "b", 0, 1},
                      IndexOfNameCase{"SkipsEarlierMatches", "A", 1, 2},
                      IndexOfNameCase{"StartOnAMatch", "a", 2, 2},
                      IndexOfNameCase{"NoMatchAfterStart", "a", 3, -1},
                      IndexOfNameCase{"WholeNamesOnly", "b", 2, -1},
                      IndexOfNameCase{"EmptyNameMatchesUnnamedChild", "", 0, 3},
                      IndexOfNameCase{"StartAtCount", "a", 5, -1},
                      IndexOfNameCase{"StartBeyondCount", "a", 50, -1},
                      IndexOfNameCase{"Missing", "c", 0, -1}),
    [](const ::testing::TestParamInfo<IndexOfNameCase>& info) { return info.param.name; });

TEST_F(ItemTreeTest, SetNameAndSetTextReportEvenTheSameValue)
{
    TXMLItem* child = root->New();
    changes.clear();
    child->SetName("x");
    child->SetName("x");
    child->SetText("t");
    child->SetText("t");
    EXPECT_EQ(changes, (std::vector<TXMLItem*>(4, child)));
    EXPECT_EQ(child->Name(), "x");
    EXPECT_EQ(child->Text(), "t");
}

TEST_F(ItemTreeTest, DeleteRemovesTheSubtreeAndReportsOnlyTheParent)
{
    AddChildren(*root, {"a", "b", "c"});
    AddChildren(*root->Items(1), {"b1", "b2"});
    AddChildren(*root->Items(1)->Items(0), {"b11"});
    changes.clear();
    root->Delete(1);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{root}));
}

TEST_F(ItemTreeTest, AttributeChangesReportNothing)
{
    root->Attributes().Add("a=1");
    root->Attributes().SetValue("b", "2");
    root->Attributes().SetText("x=1\r\ny=2");
    EXPECT_TRUE(changes.empty());
}

struct ListErrorCase {
    const char* name;
    std::function<void(TXMLItem& root, TXMLItem& outsider)> action;
    std::string message;
    friend void PrintTo(const ListErrorCase& c, std::ostream* out) { *out << c.name; }
};

class ListErrorTest : public ItemTreeTest, public ::testing::WithParamInterface<ListErrorCase> {};

TEST_P(ListErrorTest, RaisesAndLeavesTheTreeUnchanged)
{
    AddChildren(*root, {"a", "b", "c"});
    TXMLItem* outsider = root->Items(0)->New();
    const auto before = Dump(*root);
    changes.clear();
    EXPECT_EQ(MessageOf<EListError>([&] { GetParam().action(*root, *outsider); }),
              GetParam().message);
    EXPECT_EQ(Dump(*root), before);
    EXPECT_TRUE(changes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, ListErrorTest,
    ::testing::Values(
        ListErrorCase{"ItemsAtCount", [](TXMLItem& r, TXMLItem&) { (void)r.Items(3); },
                      "List index out of bounds (3)"},
        ListErrorCase{"ItemsNegative", [](TXMLItem& r, TXMLItem&) { (void)r.Items(-1); },
                      "List index out of bounds (-1)"},
        ListErrorCase{"DeleteAtCount", [](TXMLItem& r, TXMLItem&) { r.Delete(3); },
                      "List index out of bounds (3)"},
        ListErrorCase{"DeleteNegative", [](TXMLItem& r, TXMLItem&) { r.Delete(-1); },
                      "List index out of bounds (-1)"},
        ListErrorCase{"IndexOfNameNegativeStart",
                      [](TXMLItem& r, TXMLItem&) { (void)r.IndexOfName("a", -2); },
                      "List index out of bounds (-2)"},
        ListErrorCase{"MoveToCount", [](TXMLItem& r, TXMLItem&) { r.Move(r.Items(0), 3); },
                      "List index out of bounds (3)"},
        ListErrorCase{"MoveToNegative", [](TXMLItem& r, TXMLItem&) { r.Move(r.Items(0), -1); },
                      "List index out of bounds (-1)"},
        ListErrorCase{"MoveOutsider", [](TXMLItem& r, TXMLItem& o) { r.Move(&o, 1); },
                      "List index out of bounds (-1)"},
        // The new index is checked before the item's own position.
        ListErrorCase{"MoveOutsiderBeyondCount", [](TXMLItem& r, TXMLItem& o) { r.Move(&o, 5); },
                      "List index out of bounds (5)"}),
    [](const ::testing::TestParamInfo<ListErrorCase>& info) { return info.param.name; });

struct MoveCase {
    const char* name;
    int from; // -1: an item that is not a child
    int to;
    std::vector<std::string> order;
    friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

class MoveTest : public ItemTreeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, ReordersSilently)
{
    AddChildren(*root, {"a", "b", "c"});
    TXMLItem* a = root->Items(0);
    TXMLItem* outsider = a->New();
    changes.clear();
    TXMLItem* moved = GetParam().from < 0 ? outsider : root->Items(GetParam().from);
    root->Move(moved, GetParam().to);
    EXPECT_EQ(ChildNames(*root), GetParam().order);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(outsider->Parent(), a);
    EXPECT_EQ(a->Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Children, MoveTest,
    ::testing::Values(MoveCase{"FirstToLast", 0, 2, {"b", "c", "a"}},
                      MoveCase{"LastToFirst", 2, 0, {"c", "a", "b"}},
                      MoveCase{"MiddleToLast", 1, 2, {"a", "c", "b"}},
                      MoveCase{"OwnPosition", 1, 1, {"a", "b", "c"}},
                      MoveCase{"OutsiderToMinusOne", -1, -1, {"a", "b", "c"}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST_F(ItemTreeTest, ClearEmptiesSilentlyAndKeepsLinksAndFlag)
{
    TXMLItem* child = root->New();
    child->SetName("c");
    child->SetText("t");
    child->Attributes().Add("a=1");
    AddChildren(*child, {"x", "y"});
    AddChildren(*child->Items(0), {"z"});
    child->SetCrLfInAsString(false);
    changes.clear();

    child->Clear();
    EXPECT_EQ(child->Name(), "");
    EXPECT_EQ(child->Text(), "");
    EXPECT_EQ(child->Attributes().Count(), 0);
    EXPECT_EQ(child->Count(), 0);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(child->Parser(), &parser);
    EXPECT_FALSE(child->CrLfInAsString());
    EXPECT_EQ(root->Count(), 1);
    EXPECT_TRUE(changes.empty());

    // Notifications work again after the clear.
    child->SetText("again");
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{child}));
}

TEST_F(ItemTreeTest, CrLfInAsStringIsTheRootsFlagOnly)
{
    TXMLItem* before = root->New();
    parser.SetCrLfInAsString(false);
    EXPECT_FALSE(parser.CrLfInAsString());
    EXPECT_FALSE(root->CrLfInAsString());
    EXPECT_TRUE(before->CrLfInAsString());
    EXPECT_TRUE(root->New()->CrLfInAsString());
    root->SetCrLfInAsString(true);
    EXPECT_TRUE(parser.CrLfInAsString());
}

// --- Exceptions from handlers ------------------------------------------------------------

TEST_F(ItemTreeTest, HandlerExceptionsLeaveWhatWasDone)
{
    onChange = [](TXMLItem*) { throw std::runtime_error("handler"); };

    EXPECT_THROW(root->New(), std::runtime_error);
    ASSERT_EQ(root->Count(), 1);
    TXMLItem* child = root->Items(0);
    EXPECT_EQ(child->Parent(), root);

    EXPECT_THROW(child->SetName("n"), std::runtime_error);
    EXPECT_EQ(child->Name(), "n");
    EXPECT_THROW(child->SetText("t"), std::runtime_error);
    EXPECT_EQ(child->Text(), "t");

    changes.clear();
    EXPECT_THROW(root->ItemByName("fresh"), std::runtime_error);
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Items(1)->Name(), "") << "the first report comes before the name";
    EXPECT_EQ(changes, (std::vector<TXMLItem*>{root}));

    EXPECT_THROW(root->Delete(0), std::runtime_error);
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(root->Items(0)->Name(), "");
}

// --- The component's Clear ---------------------------------------------------------------

// A loaded-looking tree: named root with an attribute, text and two levels of children.
void BuildSampleTree(TLumXMLParser& parser)
{
    TXMLItem* root = parser.Root();
    root->SetName("rss");
    root->SetText("t");
    root->Attributes().Add("version=2.0");
    AddChildren(*root, {"channel", "other"});
    AddChildren(*root->Items(0), {"title", "item"});
}

TEST(ComponentClearTest, EmptiesTheRootAndReportsOnlyBeforeAndAfter)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    parser.SetStyleSheet("keep.xsl");
    parser.SetCrLfInAsString(false);
    TXMLItem* root = parser.Root();
    EventLog log;
    log.Attach(parser);

    parser.Clear();
    EXPECT_EQ(log.events, (std::vector<std::string>{"BeforeClear", "OnCleared"}));
    EXPECT_EQ(parser.Root(), root);
    EXPECT_EQ(Dump(*root), (std::vector<std::string>{"0<>"}));
    EXPECT_EQ(parser.StyleSheet(), "keep.xsl");
    EXPECT_FALSE(parser.CrLfInAsString());
    EXPECT_EQ(root->Parser(), &parser);
}

TEST(ComponentClearTest, WorksWithoutHandlers)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    parser.Clear();
    EXPECT_EQ(Dump(*parser.Root()), (std::vector<std::string>{"0<>"}));
}

TEST(ComponentClearTest, VetoChangesNothing)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    const auto before = Dump(*parser.Root());
    int cleared = 0;
    parser.SetBeforeClear([](TObject*, bool& allow) { allow = false; });
    parser.SetOnCleared([&](TObject*) { ++cleared; });
    parser.Clear();
    EXPECT_EQ(Dump(*parser.Root()), before);
    EXPECT_EQ(cleared, 0);
}

TEST(ComponentClearTest, ExceptionFromBeforeClearLeavesTheTree)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    const auto before = Dump(*parser.Root());
    parser.SetBeforeClear([](TObject*, bool&) { throw std::runtime_error("no"); });
    EXPECT_THROW(parser.Clear(), std::runtime_error);
    EXPECT_EQ(Dump(*parser.Root()), before);
}

TEST(ComponentClearTest, ExceptionFromOnClearedComesAfterTheClear)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    parser.SetOnCleared([](TObject*) { throw std::runtime_error("late"); });
    EXPECT_THROW(parser.Clear(), std::runtime_error);
    EXPECT_EQ(Dump(*parser.Root()), (std::vector<std::string>{"0<>"}));
}

// --- Destruction -------------------------------------------------------------------------

// A component that notes its own destruction.
class NotingParser : public TLumXMLParser {
public:
    NotingParser(TComponent* owner, bool& destroyed) : TLumXMLParser(owner), FDestroyed(destroyed)
    {}
    ~NotingParser() override { FDestroyed = true; }

private:
    bool& FDestroyed;
};

TEST(ComponentLifeTest, DestructionCallsNoHandler)
{
    EventLog log;
    auto* parser = new TLumXMLParser(nullptr);
    BuildSampleTree(*parser);
    log.Attach(*parser);
    delete parser;
    EXPECT_TRUE(log.events.empty());
}

TEST(ComponentLifeTest, OwnerDestroysTheComponentAndItsTree)
{
    EventLog log;
    bool destroyed = false;
    {
        TComponent owner(nullptr);
        auto* parser = new NotingParser(&owner, destroyed);
        BuildSampleTree(*parser);
        log.Attach(*parser);
        EXPECT_EQ(owner.ComponentCount(), 1);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(log.events.empty());
}

// --- The interface -----------------------------------------------------------------------

TEST(InterfaceTest, AnswersForItsInterfacesOnly)
{
    TLumXMLParser parser(nullptr);
    IXMLParser& intf = parser;
    void* object = nullptr;
    EXPECT_EQ(parser.QueryInterface(IID_IXMLParser, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(&intf));
    object = nullptr;
    EXPECT_EQ(intf.QueryInterface(IID_IXMLParser, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(&intf));
    object = nullptr;
    EXPECT_EQ(intf.QueryInterface(IID_IInterface, &object), S_OK);
    EXPECT_NE(object, nullptr);
    // One bit away from the interface's own identifier.
    TGUID other = IID_IXMLParser;
    other.D4[7] ^= 1;
    EXPECT_EQ(intf.QueryInterface(other, &object), E_NOINTERFACE);
}

TEST(InterfaceTest, ReferencesDoNotGovernTheLifetime)
{
    TLumXMLParser parser(nullptr);
    IXMLParser& intf = parser;
    EXPECT_EQ(intf.AddRef(), -1);
    EXPECT_EQ(intf.AddRef(), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(intf.Release(), -1);
    // Still alive after more releases than references: the tree can be used.
    EXPECT_EQ(intf.Root(), parser.Root());
    intf.Root()->SetName("alive");
    EXPECT_EQ(parser.Root()->Name(), "alive");
}

TEST(InterfaceTest, ClearGoesToTheComponent)
{
    TLumXMLParser parser(nullptr);
    BuildSampleTree(parser);
    EventLog log;
    log.Attach(parser);
    static_cast<IXMLParser&>(parser).Clear();
    EXPECT_EQ(log.events, (std::vector<std::string>{"BeforeClear", "OnCleared"}));
    EXPECT_EQ(parser.Root()->Count(), 0);
}

// --- Deep trees --------------------------------------------------------------------------

constexpr int kDeep = 1000000;

// Nests depth items below top, each the only child of the one before; returns the deepest.
TXMLItem* BuildChain(TXMLItem& top, int depth)
{
    TXMLItem* item = &top;
    for (int i = 0; i < depth; ++i)
        item = item->New();
    return item;
}

// A loaded element's child list, cut to its count when the element closed, then changed.
struct LoadedListCase {
    const char* name;
    int children;  // loaded under <r>
    // Changes the loaded list and a model of its names the same way.
    std::function<void(TXMLItem&, std::vector<std::string>&)> change;
    friend void PrintTo(const LoadedListCase& c, std::ostream* out) { *out << c.name; }
};

class LoadedListTest : public ::testing::TestWithParam<LoadedListCase> {};

TEST_P(LoadedListTest, ChangesAfterTheLoadKeepEveryChildInPlace)
{
    const LoadedListCase& c = GetParam();
    std::string document = "<r>";
    std::vector<std::string> model;
    for (int i = 0; i < c.children; ++i) {
        model.push_back("c" + std::to_string(i));
        document += "<" + model.back() + "/>\r\n";
    }
    document += "</r><!-- after -->";
    TLumXMLParser parser(nullptr);
    TMemoryStream stream(document);
    parser.LoadFromStream(stream);
    TXMLItem& root = *parser.Root();
    ASSERT_EQ(ChildNames(root), model);
    c.change(root, model);
    EXPECT_EQ(ChildNames(root), model);
    // The list goes on working after the change, and the tree goes back whole at the end.
    root.New()->SetName("last");
    model.push_back("last");
    EXPECT_EQ(ChildNames(root), model);
    while (root.Count() > 0) {
        root.Delete(root.Count() / 2);
        model.erase(model.begin() + std::ptrdiff_t(model.size() / 2));
        ASSERT_EQ(ChildNames(root), model);
    }
}

void AppendNamed(TXMLItem& root, std::vector<std::string>& model, int count)
{
    for (int i = 0; i < count; ++i) {
        model.push_back("n" + std::to_string(i));
        root.New()->SetName(model.back());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LoadedListTest,
    ::testing::Values(
        LoadedListCase{"ThreeAppended", 3,
                       [](TXMLItem& r, std::vector<std::string>& m) { AppendNamed(r, m, 40); }},
        LoadedListCase{"SeventeenAppended", 17,
                       [](TXMLItem& r, std::vector<std::string>& m) { AppendNamed(r, m, 20); }},
        LoadedListCase{"ThousandAndOneAppended", 1001,
                       [](TXMLItem& r, std::vector<std::string>& m) { AppendNamed(r, m, 600); }},
        LoadedListCase{"FiveDeletedFromTheFront", 5,
                       [](TXMLItem& r, std::vector<std::string>& m) {
                           r.Delete(0);
                           m.erase(m.begin());
                       }},
        LoadedListCase{"TwoHundredHalved", 200,
                       [](TXMLItem& r, std::vector<std::string>& m) {
                           for (int i = 0; i < 100; ++i) {
                               r.Delete(i);
                               m.erase(m.begin() + i);
                           }
                       }},
        LoadedListCase{"MovedAcrossTwoLists", 9,
                       [](TXMLItem& r, std::vector<std::string>& m) {
                           // Three children into the sixth, then the sixth's first back.
                           TXMLItem* target = r.Items(5);
                           for (int i = 0; i < 3; ++i)
                               r.Items(0)->SetParent(target);
                           target->Items(0)->SetParent(&r);
                           m = {m[3], m[4], m[5], m[6], m[7], m[8], m[0]};
                       }},
        LoadedListCase{"ReorderedThenAppended", 6,
                       [](TXMLItem& r, std::vector<std::string>& m) {
                           r.Move(r.Items(0), 5);
                           std::rotate(m.begin(), m.begin() + 1, m.end());
                           AppendNamed(r, m, 3);
                       }}),
    [](const ::testing::TestParamInfo<LoadedListCase>& info) { return info.param.name; });

TEST(DeepTreeTest, DestroysAMillionLevels)
{
    bool destroyed = false;
    auto* parser = new NotingParser(nullptr, destroyed);
    BuildChain(*parser->Root(), kDeep);
    delete parser;
    EXPECT_TRUE(destroyed);
}

TEST(DeepTreeTest, ClearsAMillionLevels)
{
    TLumXMLParser parser(nullptr);
    BuildChain(*parser.Root(), kDeep);
    parser.Root()->Clear();
    EXPECT_EQ(parser.Root()->Count(), 0);

    BuildChain(*parser.Root(), kDeep);
    parser.Clear();
    EXPECT_EQ(parser.Root()->Count(), 0);

    BuildChain(*parser.Root(), kDeep);
    parser.Root()->Delete(0);
    EXPECT_EQ(parser.Root()->Count(), 0);
}

TEST(DeepTreeTest, SetParserReachesAMillionLevels)
{
    TLumXMLParser parser(nullptr);
    TXMLItem* deepest = BuildChain(*parser.Root(), kDeep);
    parser.Root()->SetParser(nullptr);
    EXPECT_EQ(deepest->Parser(), nullptr);
    parser.Root()->SetParser(&parser);
    EXPECT_EQ(deepest->Parser(), &parser);
}

// Parse itself leaves reports on (a load turns them off): every step of the build reports,
// in order, and a handler that goes away part way leaves the same tree as a build without one.
const std::string kParsed = "<a><b x=\"1\">t&amp;u</b><c/><description>d</description>"
                            "<e/><f>g<!-- -->h</f></a>";

std::vector<std::string> ParsedWithoutReports()
{
    TLumXMLParser quiet(nullptr);
    TMemoryStream stream(kParsed);
    TXMLTokenizer tokenizer(stream);
    quiet.Root()->Parse(tokenizer);
    return Dump(*quiet.Root());
}

TEST_F(ItemTreeTest, ParseReportsEveryStepInOrder)
{
    std::vector<std::string> names;
    onChange = [&names](TXMLItem* item) { names.emplace_back(item->Name()); };
    TMemoryStream stream(kParsed);
    TXMLTokenizer tokenizer(stream);
    root->Parse(tokenizer);
    // The root's name emptied; then per start or empty tag the parent (for a new child) and
    // the named item, and per text the item that holds it.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "a", "b", "b", "a", "c", "a",
                                               "description", "description", "a", "e", "a",
                                               "f", "f", "f"}));
    EXPECT_EQ(Dump(*root), ParsedWithoutReports());
}

TEST_F(ItemTreeTest, HandlerLeavingDuringParseLeavesTheSameTree)
{
    const std::vector<std::string> expected = ParsedWithoutReports();
    for (size_t reports = 1; reports <= 16; ++reports) {
        onChange = [this, reports](TXMLItem*) {
            if (changes.size() == reports)
                parser.SetXMLItemChanged(nullptr);
        };
        changes.clear();
        TMemoryStream stream(kParsed);
        TXMLTokenizer tokenizer(stream);
        root->Parse(tokenizer);
        EXPECT_EQ(changes.size(), reports);
        EXPECT_EQ(Dump(*root), expected) << reports;
        // Back for the next round.
        parser.SetXMLItemChanged([this](TObject*, TXMLItem* item) {
            changes.push_back(item);
            if (onChange)
                onChange(item);
        });
    }
}

} // namespace
