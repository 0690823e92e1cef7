/*
 * Registers lambdas with the shared model host as editors, boxes and log handler, then calls the
 * host and checks which of them ran. A TScopedModelHost must exist before anything is registered,
 * since its end restores the host and keeps one test's callbacks out of the next.
 */
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "V730ModelHost.h"
#include "V730ScalarProperties.h"

#include <gtest/gtest.h>

TEST(V730ModelHost, EditOpensTheRegisteredEditorAndFailsClearlyWithoutOne)
{
    TScopedModelHost scope;
    TV730PropertyList list;
    auto* memo = list.AddNew<TV730StringProperty>("memo", "Общие", "Текст", nullptr, "было");

    try {
        ModelHost().Edit("TfrmMemoProperty", *memo, nullptr);
        ADD_FAILURE() << "an editor nobody registered opened";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Редактор TfrmMemoProperty не подключен к программе");
    }

    ModelHost().RegisterEditor("TfrmMemoProperty", [](TV730CustomProperty& property, QObject*) {
        property.SetValue("стало");
    });
    EXPECT_TRUE(ModelHost().HasEditor("TfrmMemoProperty"));
    ModelHost().Edit("TfrmMemoProperty", *memo, nullptr);
    EXPECT_EQ(memo->Text(), "стало");
    EXPECT_THROW(ModelHost().Edit("TfrmIPFilter", *memo, nullptr), EVX730Excetion);

    // An empty callable unregisters the name, after which HasEditor is false again.
    ModelHost().RegisterEditor("TfrmMemoProperty", {});
    EXPECT_FALSE(ModelHost().HasEditor("TfrmMemoProperty"));
}

TEST(V730ModelHost, BoxesGoToTheRegisteredFakesOrElseToTheLog)
{
    // Declared outside the inner block because the handler holds a reference to it and its size is
    // read after the scope has ended.
    QStringList log;
    {
        TScopedModelHost scope;
        ModelHost().SetLogHandler([&log](const QString& line) { log << line; });
        ModelHost().ShowInformation("Выключение", "Команда передана");
        EXPECT_FALSE(ModelHost().AskQuestion("Удаление", "Удалить?"));
        // With no boxes set, both calls become log lines of caption, colon and text, and the
        // question answers no by itself.
        EXPECT_EQ(log, QStringList({"Выключение: Команда передана", "Удаление: Удалить? - нет"}));

        QStringList shown;
        ModelHost().SetInformationBox([&shown](const QString& caption, const QString& text) {
            shown << caption + "|" + text;
        });
        ModelHost().SetQuestionBox([](const QString&, const QString& text) { return text == "Удалить?"; });
        ModelHost().ShowInformation("", "Готово");
        EXPECT_TRUE(ModelHost().AskQuestion("", "Удалить?"));
        EXPECT_EQ(shown, QStringList({"|Готово"}));
        ModelHost().RegisterEditor("TfrmIPFilter", [](TV730CustomProperty&, QObject*) {});
    }
    // The scope put the host back as it was: no fakes survive the test.
    EXPECT_FALSE(ModelHost().HasEditor("TfrmIPFilter"));
    ModelHost().Log("после");
    // Still the two lines from before the boxes were set: neither the boxes nor the call after the
    // scope added one.
    EXPECT_EQ(log.size(), 2);
}
