/*
 * Checks a table model of IEC elements that is loaded from INI text, edited cell by cell and
 * written back, while the addresses in use are kept in a separate set. The element's type decides
 * which cells a row has: the others are empty and are not saved. Loads, edits and deletions must
 * keep the address set in step with the rows, so many checks look at both.
 */
#include "IECAddressSet.h"
#include "IECClientElementList.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using List = TIECClientElementList;

class IECClientElementListTest : public ::testing::Test
{
protected:
    // The set is declared before the lists that write to it, so it is built first and destroyed
    // last.
    TIECAddressSet used;
    List plain{false, used};
    List byFunction{true, used};
    // The tester follows the plain list through each test and reports breaches of the Qt model
    // rules as warnings, not as failures.
    QAbstractItemModelTester plainTester{&plain, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(IECClientElementListTest, LoadSkipsUnusableSectionsAndSaveRenumbersWithTheTypesKeys)
{
    // Section 8 has no address and section 10 has type -1, so both are dropped, and address 102 is
    // not marked as used.
    plain.LoadElements("[7]\r\ntype=1\r\niecadr=100\r\na=5\r\n"
                       "[8]\r\ntype=0\r\n"
                       "[9]\r\ntype=46\r\niecadr=101\r\ninv=1\r\nselexec=0\r\ntypeiec=101\r\na=3\r\n"
                       "[10]\r\ntype=-1\r\niecadr=102\r\n"
                       "[11]\r\ntype=50\r\niecadr=103\r\n");
    ASSERT_EQ(plain.rowCount(), 3);
    EXPECT_EQ(plain.Cell(0, List::colA), "5");
    EXPECT_EQ(plain.Cell(0, List::colB), "0");
    // Type 46 has no such cell, so the a=3 in its section is ignored and is missing from the saved
    // text.
    EXPECT_EQ(plain.Cell(1, List::colA), "");
    EXPECT_EQ(plain.data(plain.index(1, List::colType)).toString(), "ДТУ, двухпозиционный");
    EXPECT_EQ(plain.data(plain.index(1, List::colTCType)).toString(), "короткий");
    EXPECT_EQ(plain.data(plain.index(1, List::colInvert), Qt::CheckStateRole), QVariant(Qt::Checked));
    // A check the type does not take is not drawn.
    EXPECT_FALSE(plain.data(plain.index(0, List::colInvert), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(used.IsUsed(100) && used.IsUsed(101) && used.IsUsed(103));
    EXPECT_FALSE(used.IsUsed(102));

    // The sections are numbered anew from 1. The element of type 50 came without a, b and selexec
    // and is saved with the defaults 1, 0 and 1.
    EXPECT_EQ(plain.SaveElements(), "[1]\r\ntype=1\r\niecadr=100\r\na=5\r\nb=0\r\n\r\n"
                                    "[2]\r\ntype=46\r\niecadr=101\r\ninv=1\r\nselexec=0\r\ntypeiec=101\r\n\r\n"
                                    "[3]\r\ntype=50\r\niecadr=103\r\na=1\r\nb=0\r\nselexec=1\r\n\r\n");
}

TEST_F(IECClientElementListTest, TypeChangesApplyTheTypesDefaults)
{
    plain.LoadElements("[1]\r\ntype=1\r\niecadr=5\r\na=3\r\nb=4\r\n");
    QString error;
    // Type 46 drops a and b. Going back to type 1 later gives a its default of 1, not the old 3.
    ASSERT_TRUE(plain.SetCell(0, List::colType, "46", error));
    EXPECT_EQ(plain.Cell(0, List::colA), "");
    EXPECT_EQ(plain.Cell(0, List::colB), "");
    EXPECT_EQ(plain.Cell(0, List::colSelExec), "1");
    EXPECT_EQ(plain.Cell(0, List::colTCType), "98");
    EXPECT_EQ(plain.Cell(0, List::colInvert), "0");
    EXPECT_FALSE(plain.CanEditCell(0, List::colA));
    EXPECT_FALSE(plain.setData(plain.index(0, List::colA), "7"));
    ASSERT_TRUE(plain.SetCell(0, List::colType, "1", error));
    EXPECT_EQ(plain.Cell(0, List::colA), "1");
    EXPECT_EQ(plain.Cell(0, List::colInvert), "");
}

TEST_F(IECClientElementListTest, AddressesNeverRepeat)
{
    // An empty list starts at 0 with a status element.
    EXPECT_EQ(plain.AddElement(), 0);
    EXPECT_EQ(plain.Cell(0, List::colAddr), "0");
    EXPECT_EQ(plain.Cell(0, List::colInvert), "0");
    EXPECT_EQ(plain.data(plain.index(0, List::colType)).toString(), "ТС");

    plain.LoadElements("[1]\r\ntype=0\r\niecadr=5\r\n[2]\r\ntype=0\r\niecadr=65535\r\n");
    // Nothing follows 65535, so the free address is 0, whereas after 11 it is 12.
    EXPECT_EQ(plain.NextFreeAddress(), 0);
    plain.LoadElements("[1]\r\ntype=0\r\niecadr=11\r\n");
    EXPECT_EQ(plain.NextFreeAddress(), 12);
    // Address 11 is taken already, so the range from 10 to 12 yields two rows.
    EXPECT_EQ(plain.AddElements(10, 12, 1), 2);
    EXPECT_EQ(plain.Cell(1, List::colAddr), "10");
    EXPECT_EQ(plain.Cell(2, List::colAddr), "12");
    EXPECT_EQ(plain.Cell(2, List::colA), "1");
    EXPECT_EQ(plain.AddElements(20, 19, 0), 0);

    struct TEdit
    {
        const char* Text;
        bool Accepted;
        const char* Error;
    };
    const TEdit edits[] = {
        {"abc", false, "Укажите целое число"},
        {"10", false, "Элемент с адресом 10 уже существует"},
        {"11", true, ""},
        {"30", true, ""},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.Text);
        QString error;
        // Row 0 itself holds 11, so entering 11 again is accepted, while 10 belongs to row 1. A
        // refusal leaves its reason in error.
        EXPECT_EQ(plain.SetCell(0, List::colAddr, edit.Text, error), edit.Accepted);
        EXPECT_EQ(error, edit.Error);
    }
    EXPECT_FALSE(used.IsUsed(11));
    EXPECT_TRUE(used.IsUsed(30));
    // Both numbers mean rows as they stand before the call: 30 and 12 go, 10 stays.
    plain.DeleteRows({0, 2});
    EXPECT_FALSE(used.IsUsed(30));
    EXPECT_FALSE(used.IsUsed(12));
    EXPECT_TRUE(used.IsUsed(10));
}

TEST_F(IECClientElementListTest, AStoredRepeatedAddressStaysUsedUntilItsLastRowGoes)
{
    plain.LoadElements("[1]\r\ntype=0\r\niecadr=4\r\n[2]\r\ntype=0\r\niecadr=4\r\n");
    plain.DeleteRows({0});
    EXPECT_TRUE(used.IsUsed(4));
    // The remaining row has moved up to index 0 and still holds address 4.
    plain.DeleteRows({0});
    EXPECT_FALSE(used.IsUsed(4));
}

TEST_F(IECClientElementListTest, FunctionModeKeepsAddressAndFunctionPairsApart)
{
    // One number carries both parts: 928 = 3 * 256 + 160, so the address is 3 and the function
    // 160. With function 0 the same address is stored as 768.
    byFunction.LoadElements("[1]\r\ntype=0\r\niecadr=928\r\n");
    EXPECT_EQ(byFunction.Cell(0, List::colAddr), "3");
    EXPECT_EQ(byFunction.Cell(0, List::colFun), "160");
    EXPECT_TRUE(used.IsUsed(928));
    // The same address with another function is another element.
    EXPECT_EQ(byFunction.AddElement(), 1);
    QString error;
    EXPECT_TRUE(byFunction.SetCell(1, List::colAddr, "3", error)) << error.toStdString();
    // This would make 928 a second time, so the pair is refused although neither number is wrong
    // on its own.
    EXPECT_FALSE(byFunction.SetCell(1, List::colFun, "160", error));
    EXPECT_EQ(error, "Элемент с адресом 3 уже существует");
    EXPECT_FALSE(byFunction.SetCell(1, List::colAddr, "300", error));
    EXPECT_EQ(error, "Укажите целое число от 0 до 255");
    EXPECT_EQ(byFunction.SaveElements(), "[1]\r\ntype=0\r\niecadr=928\r\ninv=0\r\n\r\n"
                                         "[2]\r\ntype=0\r\niecadr=768\r\ninv=0\r\n\r\n");
    byFunction.DeleteRows({1});
    EXPECT_TRUE(used.IsUsed(928));
    EXPECT_FALSE(used.IsUsed(768));
}

TEST_F(IECClientElementListTest, SampleGoesToTheOtherSelectedRowsThatTakeIt)
{
    plain.LoadElements("[1]\r\ntype=1\r\niecadr=1\r\na=7\r\n[2]\r\ntype=0\r\niecadr=2\r\n"
                       "[3]\r\ntype=49\r\niecadr=3\r\n");
    EXPECT_FALSE(plain.CanSetBySample(List::colAddr, {0, 1}));
    EXPECT_TRUE(plain.CanSetBySample(List::colA, {0}));
    // Row 1 has type 0, which takes no a, and is passed over; row 2 has type 49 and receives the
    // 7.
    plain.SetBySample(0, List::colA, {0, 1, 2});
    EXPECT_EQ(plain.Cell(1, List::colA), "");
    EXPECT_EQ(plain.Cell(2, List::colA), "7");
    // Copying the type also applies its defaults: row 1 gains selexec 1 and loses its inv cell.
    plain.SetBySample(2, List::colType, {1, 2});
    EXPECT_EQ(plain.Cell(1, List::colType), "49");
    EXPECT_EQ(plain.Cell(1, List::colSelExec), "1");
    EXPECT_EQ(plain.Cell(1, List::colInvert), "");
}

TEST_F(IECClientElementListTest, ACellThatIsNoNumberStopsTheSave)
{
    // Loading accepts x1 as it stands; the text is converted to a number only by the save, which
    // then throws.
    plain.LoadElements("[1]\r\ntype=1\r\niecadr=1\r\na=x1\r\n");
    try {
        plain.SaveElements();
        ADD_FAILURE() << "saved";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "'x1' - недопустимое целое значение");
    }
}

} // namespace
