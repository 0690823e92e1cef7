/*
 * Checks the server model as a converter between a sectioned text and five lists: logical nodes,
 * data sets, RCBs, GOOSEs and SUBGSEs. Load empties the model, sorts each section into a list by
 * its name and fills fields, with defaults where a value is missing or unfit. Save walks the lists
 * in that fixed order and numbers the sections of each kind from 0. Most tests therefore compare
 * either the loaded items or the text of a load followed by a save.
 */
#include "IEC61850ServerModel.h"
#include "QtTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets GoogleTest print a tag readably when a comparison fails. It is found by argument-dependent
// lookup, so it has to stand beside the type in the global namespace and would not be found inside
// the unnamed one below.
void PrintTo(const TLNTag& tag, std::ostream* os)
{
    *os << '{' << tag.Attribute.toStdString() << ", " << tag.Signal.toStdString() << '}';
}

namespace {

// One pass through a fresh model. A text that Save has written must come out of it unchanged.
QString loadSave(const QString& text)
{
    TIEC61850ServerModel model;
    model.Load(text);
    return model.Save();
}

} // namespace

TEST(IEC61850ServerModel, EveryKindSavesBackByteForByte)
{
    // Written exactly as Save writes it: kinds in list order, numbers from 0, fields in fixed
    // order and a blank line after each section. Any change to that order or spacing breaks the
    // comparison below.
    const QString text = QStringLiteral(
        "[LogicalNode0]\r\nName=XCBR1\r\nMode=2\r\nPos.stVal=dev$3\\i$1\\DI\r\nPos.q='ручной'\r\n\r\n"
        "[LogicalNode1]\r\nName=LLN0\r\nMode=1\r\n\r\n"
        "[DataSet0]\r\nName=DS1\r\n0=LLN0.Mod.stVal\r\n1=XCBR1.Pos.stVal\r\n\r\n"
        "[RCB0]\r\nName=Отчет\r\nParent=LLN0\r\nDataSet=DS1\r\nRptId=\"id 1\"\r\nBuffered=1\r\nConfRev=3\r\n"
        "TrgOps=19\r\nOptions=255\r\nBufTm=100\r\nIntgPd=2000\r\n\r\n"
        "[GOOSE0]\r\nName=G1\r\nParent=LLN0\r\nDataSet=DS1\r\nGoID=go\r\nConfRev=1\r\nVlanPrio=4\r\nVlanId=12\r\n"
        "DstAddr=01-0C-CD-01-00-0A\r\nif=1\r\nAppId=4097\r\nRetrStb=5000\r\nRetrEvent=10\r\nRetrCnt=2\r\nEnable=1\r\n"
        "\r\n"
        "[SUBGSE0]\r\nName=S1\r\nParent=LLN0\r\nDataSet=DS1\r\nConfRev=1\r\nif=0\r\nAppId=4096\r\n\r\n");
    TIEC61850ServerModel model;
    model.Load(text);
    EXPECT_EQ(model.ItemCount(), 6);
    ASSERT_EQ(model.LogicalNodes.Count(), 2);
    const TLogicalNode& node = *model.LogicalNodes.Item(0);
    EXPECT_EQ(node.Mode, 2);
    // Name and Mode go to their own fields and are not among the tags. Single quotes belong to the
    // signal and stay.
    EXPECT_EQ(node.Tags, (TLNTags{{"Pos.stVal", "dev$3\\i$1\\DI"}, {"Pos.q", "'ручной'"}}));
    // The double quotes around "id 1" belong to the text, not to the value; Save puts them back
    // because of the blank.
    EXPECT_EQ(model.RCBs.Item(0)->RptId, "id 1");
    EXPECT_EQ(model.RCBs.Item(0)->TrgOps, 19);
    EXPECT_EQ(model.Save(), text);
    EXPECT_EQ(loadSave(model.Save()), text);
}

TEST(IEC61850ServerModel, SectionsAreToldApartByTheBeginningOfTheirName)
{
    TIEC61850ServerModel model;
    // Covers the ways a section can fall out: Report1 matches no kind, RCBx has an empty name,
    // GOOSE9 has none, and DATASET0 repeats DataSet0 in another case. The digits behind the kind
    // are not used as positions.
    model.Load("[logicalnode7]\r\nNAME=GGIO1\r\nmode=5\r\n[Report1]\r\nName=R\r\n[DataSet0]\r\nName=A\r\n"
               "[DataSet5]\r\nName=B\r\nx=1\r\n[RCBx]\r\nName=\r\n[GOOSE9]\r\nDataSet=A\r\n"
               "[SUBGSE3]\r\nName=S\r\n[DATASET0]\r\nName=repeated section\r\n[DataSet6]\r\nName=A\r\n");
    EXPECT_EQ(model.LogicalNodes.Names(), QStringList{"GGIO1"});
    EXPECT_EQ(model.LogicalNodes.Item(0)->Mode, 5);
    EXPECT_TRUE(model.LogicalNodes.Item(0)->Tags.empty()) << "NAME and mode are no attributes";
    // Names missing or empty are skipped; a repeated name is a second item.
    EXPECT_EQ(model.DataSets.Names(), (QStringList{"A", "B", "A"}));
    EXPECT_EQ(model.RCBs.Count(), 0);
    EXPECT_EQ(model.GOOSEs.Count(), 0);
    EXPECT_EQ(model.SUBGSEs.Names(), QStringList{"S"});
    // The gaps 0, 5, 6 become 0, 1, 2. The member line x=1 returns as 0=1, since only its value is
    // kept and the key is rebuilt from the position.
    EXPECT_EQ(model.Save(), "[LogicalNode0]\r\nName=GGIO1\r\nMode=5\r\n\r\n"
                            "[DataSet0]\r\nName=A\r\n\r\n[DataSet1]\r\nName=B\r\n0=1\r\n\r\n"
                            "[DataSet2]\r\nName=A\r\n\r\n"
                            "[SUBGSE0]\r\nName=S\r\nParent=LLN0\r\nDataSet=\r\nConfRev=1\r\nif=0\r\nAppId=4096\r\n\r\n");
}

TEST(IEC61850ServerModel, NameIsTheFirstNameLineAndAttributesKeepTheirSpelling)
{
    TIEC61850ServerModel model;
    // In node 1 name=B comes first and wins, and the later Name=other is neither name nor
    // attribute. Node 2 has a Name line without "=", so it stays unnamed and is dropped.
    model.Load("[LogicalNode0]\r\nName=A\r\nInd1.stVal=x\r\nInd2.stVal=y\r\n"
               "[LogicalNode1]\r\nIND1.stVal=x\r\nname=B\r\nInd1.stVal=z\r\nName=other\r\n"
               "[LogicalNode2]\r\nName\r\nInd1.stVal=x\r\n"
               "[LogicalNode3]\r\nName=C\r\nInd2.stVal=y\r\nInd1.stVal=w\r\n"
               "[DataSet0]\r\n0=A.Ind1.stVal\r\nNAME=S\r\nName=T\r\n1=B.Ind1.stVal\r\n");
    EXPECT_EQ(model.LogicalNodes.Names(), (QStringList{"A", "B", "C"})) << "a line without \"=\" names nothing";
    // A name spelt in another case, or standing at another place than in the
    // node before, is the node's own.
    EXPECT_EQ(model.LogicalNodes.Item(1)->Tags, (TLNTags{{"IND1.stVal", "x"}, {"Ind1.stVal", "z"}}));
    EXPECT_EQ(model.LogicalNodes.Item(2)->Tags, (TLNTags{{"Ind2.stVal", "y"}, {"Ind1.stVal", "w"}}));
    ASSERT_EQ(model.DataSets.Count(), 1);
    EXPECT_EQ(model.DataSets.Item(0)->Name, "S");
    // A member standing before the name line counts like one behind it, and the unused Name=T does
    // not become a member.
    EXPECT_EQ(model.DataSets.Item(0)->Members, (QStringList{"A.Ind1.stVal", "B.Ind1.stVal"}));
}

// Save writes every line trimmed and without blanks beside "="; any other
// text is normalised before it is read.
TEST(IEC61850ServerModel, TextNotAsSaveWritesItIsNormalisedFirst)
{
    // Each text differs from the saved form in one or more ways: blanks around the key or header,
    // a tab, bare \n or \r as line end, a no-break space, a comment, or lines without a name. All
    // must load as node A with one usable attribute.
    const char* const texts[] = {
        "[LogicalNode0]\r\nName=A\r\nPos.stVal=x\r\n",
        "[LogicalNode0]\r\nName=A\r\nPos.stVal =x\r\n",
        "[LogicalNode0]\r\nName=A\r\nPos.stVal\t=x\r\n",
        "[LogicalNode0]\r\nName=A\r\n Pos.stVal=x\r\n",
        "[LogicalNode0]\r\nName = A\nPos.stVal=x",
        " [LogicalNode0]\rName=A\rPos.stVal=x\r",
        "[LogicalNode0] \r\nName=A\r\nPos.stVal=x\r\n",
        "[LogicalNode0]\u00a0\r\nName=A\r\n\r\n;c\r\nPos.stVal=x\r\n",
        "[LogicalNode0]\r\nName=A\r\n==b\r\n= c=d\r\nPos.stVal=x\r\n",
    };
    for (const char* text : texts) {
        TIEC61850ServerModel model;
        model.Load(QString::fromUtf8(text));
        ASSERT_EQ(model.LogicalNodes.Names(), QStringList{"A"}) << text;
        TLNTags tags = model.LogicalNodes.Item(0)->Tags;
        // Lines of an empty name stay attributes, which no save writes.
        std::erase_if(tags, [](const TLNTag& tag) { return tag.Attribute.isEmpty(); });
        EXPECT_EQ(tags, (TLNTags{{"Pos.stVal", "x"}})) << text;
    }
}

TEST(IEC61850ServerModel, NewItemsTakeTheirDefaults)
{
    TIEC61850ServerModel model;
    // With only a name given, every other field in the saved text is a default.
    model.Load("[RCB0]\r\nName=R\r\n[GOOSE0]\r\nName=G\r\n");
    EXPECT_EQ(model.Save(),
              "[RCB0]\r\nName=R\r\nParent=LLN0\r\nDataSet=\r\nRptId=\r\nBuffered=0\r\nConfRev=1\r\nTrgOps=1\r\n"
              "Options=0\r\nBufTm=0\r\nIntgPd=0\r\n\r\n"
              "[GOOSE0]\r\nName=G\r\nParent=LLN0\r\nDataSet=\r\nGoID=\r\nConfRev=1\r\nVlanPrio=4\r\nVlanId=0\r\n"
              "DstAddr=01-0C-CD-01-00-00\r\nif=0\r\nAppId=4096\r\nRetrStb=5000\r\nRetrEvent=5000\r\nRetrCnt=2\r\n"
              "Enable=0\r\n\r\n");
}

TEST(IEC61850ServerModel, NumbersAndAddressesThatDoNotFitTakeTheDefault)
{
    struct TCase
    {
        const char* Line;
        // Reads the field under test. Returning qint64 lets one table cover fields of different
        // width and sign without cutting a value.
        std::function<qint64(const TGOOSE&)> Field;
        qint64 Expected;
    };
    // A number outside its field's range is replaced by the default, not limited: AppId keeps
    // 65535, but 65536 and -1 both give 4096. ConfRev is signed, so -7 stays while 4294967296
    // falls back to 1. The prefix 0x is read as hexadecimal.
    const TCase cases[] = {
        {"AppId=65536", [](const TGOOSE& g) { return g.AppId; }, 4096},
        {"AppId=65535", [](const TGOOSE& g) { return g.AppId; }, 65535},
        {"AppId=-1", [](const TGOOSE& g) { return g.AppId; }, 4096},
        {"VlanPrio=256", [](const TGOOSE& g) { return g.VlanPrio; }, 4},
        {"VlanId=0x10", [](const TGOOSE& g) { return g.VlanId; }, 16},
        {"ConfRev=4294967296", [](const TGOOSE& g) { return g.ConfRev; }, 1},
        {"ConfRev=-7", [](const TGOOSE& g) { return g.ConfRev; }, -7},
        {"RetrCnt=abc", [](const TGOOSE& g) { return g.RetrCnt; }, 2},
        {"if=300", [](const TGOOSE& g) { return g.If; }, 0},
    };
    for (const TCase& c : cases) {
        TIEC61850ServerModel model;
        model.Load(QStringLiteral("[GOOSE0]\r\nName=G\r\n") + QString::fromUtf8(c.Line));
        ASSERT_EQ(model.GOOSEs.Count(), 1);
        EXPECT_EQ(c.Field(*model.GOOSEs.Item(0)), c.Expected) << c.Line;
    }
    // An address must be six pairs of hex digits joined by hyphens; lower case is raised. One
    // wrong character rejects the whole text: "00--A" has the right length but a hyphen in place
    // of a digit, so the default address is taken.
    const std::pair<const char*, const char*> addresses[] = {
        {"01-0c-cd-01-00-0a", "01-0C-CD-01-00-0A"}, {"01:0C:CD:01:00:0A", "01-0C-CD-01-00-00"},
        {"01-0C-CD-01-00-0", "01-0C-CD-01-00-00"},  {"01-0C-CD-01-00-0G", "01-0C-CD-01-00-00"},
        {"01-0C-CD-01-00--A", "01-0C-CD-01-00-00"}, {"", "01-0C-CD-01-00-00"}};
    for (const auto& [written, read] : addresses) {
        TIEC61850ServerModel model;
        model.Load(QStringLiteral("[GOOSE0]\r\nName=G\r\nDstAddr=") + QString::fromUtf8(written));
        EXPECT_EQ(model.GOOSEs.Item(0)->DstAddr, read) << written;
    }
    TIEC61850ServerModel model;
    // Mode 6 falls back to 1, whereas 5 is accepted in an earlier test. TrgOps and Options share
    // the upper limit 65535.
    model.Load("[LogicalNode0]\r\nName=X\r\nMode=6\r\n[RCB0]\r\nName=R\r\nTrgOps=65536\r\nOptions=65535\r\n");
    EXPECT_EQ(model.LogicalNodes.Item(0)->Mode, 1);
    EXPECT_EQ(model.RCBs.Item(0)->TrgOps, 1);
    EXPECT_EQ(model.RCBs.Item(0)->Options, 65535);
}

TEST(IEC61850ServerModel, AttributesTheTextCannotCarryAreLeftOut)
{
    TIEC61850ServerModel model;
    TLogicalNode& node = model.LogicalNodes.Add("GGIO1");
    // Each of the first seven would read back differently: "a=b" would split at its first "=",
    // "mode" would be taken for the node's mode, " Pos" would lose its blank, "[x" and ";x" would
    // look like a header and a comment, and a line break would cut the value. Only the last
    // survives, in double quotes because of its blank.
    node.Tags = {{"a=b", "x"}, {"", "x"}, {"mode", "x"}, {" Pos", "x"}, {"[x", "x"}, {";x", "x"},
                 {"Pos.stVal", "a\r\nb"},   {"Pos.q", "'x y'"}};
    EXPECT_EQ(model.Save(), "[LogicalNode0]\r\nName=GGIO1\r\nMode=1\r\nPos.q=\"'x y'\"\r\n\r\n");
    EXPECT_EQ(loadSave(model.Save()), model.Save());
}

TEST(IEC61850ServerModel, EmptyTextIsAnEmptyModel)
{
    TIEC61850ServerModel model;
    model.LogicalNodes.Add("LLN0");
    // Load replaces the content, so the node added before is gone even though the text brings
    // nothing.
    model.Load({});
    EXPECT_EQ(model.ItemCount(), 0);
    EXPECT_EQ(model.Save(), "");
}

TEST(IEC61850ServerModel, ListsFindDeleteAndNameTheirItems)
{
    TDataSetList list;
    // The member marks the first A, so that the check after Delete can tell which of the two equal
    // names is left.
    list.Add("A").Members << "x";
    list.Add("B");
    list.Add("A");
    EXPECT_EQ(list.Find("A"), list.Item(0));
    EXPECT_EQ(list.Find("a"), nullptr) << "names compare exactly";
    list.Delete("A");
    EXPECT_EQ(list.Names(), (QStringList{"B", "A"}));
    EXPECT_TRUE(list.Item(1)->Members.isEmpty()) << "the first of the name went";
    // Deleting an unknown name changes nothing.
    list.Delete("C");
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(IEC61850ServerModel, OfferedNodeNamesFollowTheClassCounts)
{
    TIEC61850ServerModel model;
    EXPECT_EQ(model.OfferedNodeNames(),
              (QStringList{"LLN0", "LPHD1", "XCBR1", "MMXU1", "MMTR1", "MSQI1", "MMXN1", "MMTN1", "CSWI1", "CILO1",
                           "GGIO1"}));
    for (const char* name : {"LLN0", "LPHD1", "XCBR1", "XCBR2", "GGIO7", "Other"})
        model.LogicalNodes.Add(name);
    // The number offered is the count of the class plus one: two XCBR nodes give XCBR3, and GGIO7
    // alone gives GGIO2. LLN0 and LPHD1 are offered only while absent, and Other belongs to no
    // offered class.
    EXPECT_EQ(model.OfferedNodeNames(), (QStringList{"XCBR3", "MMXU1", "MMTR1", "MSQI1", "MMXN1", "MMTN1", "CSWI1",
                                                     "CILO1", "GGIO2"}));
    // Counts, not the highest number: XCBR2 is offered again.
    model.LogicalNodes.Delete("XCBR1");
    EXPECT_EQ(model.OfferedNodeNames().first(), "XCBR2");
    EXPECT_EQ(IECNodeClassOf("LPHD12"), "LPHD1");
    EXPECT_EQ(IECClassAttributes("LLN0").size(), 31);
    EXPECT_EQ(IECClassAttributes("LPHD1").size(), 34);
    // A name without an attribute list yields an empty list.
    EXPECT_TRUE(IECClassAttributes("XCBR").isEmpty());
}
