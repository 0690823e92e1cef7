/*
 * Checks how a text file travels from the controller or the PC disk into an editable document and
 * back. Load takes the bytes and decides whether lines end in LF alone and whether the content
 * looks like text; Write relies on those decisions, so the usual pattern is to load first and then
 * compare the stored bytes with what was typed. Failures come back as false plus a message box,
 * and answers to boxes and dialogs are queued before the call that opens them. The fixture
 * supplies the fake controller; the last two tests do without it.
 */
#include "FileEditDocument.h"

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730ModelInit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFile = QStringLiteral("/usr/moravel/cfg/links.ini");

// A controller behind the facade and a configuration root over it.
class FileEditDocumentTest : public ::testing::Test, public TControllerViewsEnvironment
{
protected:

    // Loads the controller file for editing.
    TFileEditDocument Loaded(const QByteArray& bytes, int mode = 0)
    {
        // The bytes must be on the controller before Load asks for them. The empty title passed
        // below makes the document use its path as the title.
        Controller.PutFile(kFile, bytes);
        TFileEditDocument document(kFile, {}, mode, TFileOrigin::Controller);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning the document can't do.
        EXPECT_TRUE(document.Load());
        return document;
    }
};

} // namespace

// Bare LF ends are counted against CR LF ends, and LF wins only with a strict majority. In
// "a\nb\r\nc\nd\r\n" it is 2 to 2, so each line goes back with CR LF; in "a\nb\nc\r\nd" it is 2 to
// 1, so the single CR LF becomes LF. The last case shows that bytes above 0x7F and trailing blanks
// survive the round trip.
TEST_F(FileEditDocumentTest, AnUneditedTextGoesBackWithItsOwnLineEndsByTheMajorityRule)
{
    const struct
    {
        QByteArray loaded;
        QByteArray written;
        bool lfFlag;
    } cases[] = {
        {"[a]\nx=1\ny=2\n", "[a]\nx=1\ny=2\n", true},
        {"[a]\r\nx=1\r\ny=2\r\n", "[a]\r\nx=1\r\ny=2\r\n", false},
        {"[a]\r\nx=1\r\ny=2", "[a]\r\nx=1\r\ny=2", false},  // no final line break added
        {"a\nb\r\nc\nd\r\n", "a\r\nb\r\nc\r\nd\r\n", false}, // as many LF as CR LF: CR LF only
        {"a\nb\nc\r\nd", "a\nb\nc\nd", true},
        {"\x80\xC0\xFF \t\r\n", "\x80\xC0\xFF \t\r\n", false},
    };
    for (const auto& c : cases) {
        TFileEditDocument document = Loaded(c.loaded);
        EXPECT_EQ(document.LFFlag(), c.lfFlag) << c.loaded.toStdString();
        EXPECT_FALSE(document.NonText());
        // Fatal on failure, because in four of the six cases the expected bytes equal the loaded
        // ones and the comparison below would pass without any write.
        ASSERT_TRUE(document.Write(document.Text(), nullptr));
        EXPECT_EQ(Controller.FileBytes(kFile), c.written) << c.loaded.toStdString();
    }
}

TEST_F(FileEditDocumentTest, LinesTypedInAnLfFileGoBackWithLf)
{
    TFileEditDocument document = Loaded("a\nb\n");
    // The typed text holds two CR LF and one LF, yet all become LF: the flag taken at load
    // decides, and the majority is not counted again on the edited text.
    ASSERT_TRUE(document.Write(QStringLiteral("a\r\nnew\r\nb\n"), nullptr));
    EXPECT_EQ(Controller.FileBytes(kFile), "a\nnew\nb\n");
}

TEST_F(FileEditDocumentTest, TheLfFlagOutlivesAReloadThatNoLongerNeedsIt)
{
    TFileEditDocument document = Loaded("a\nb\nc\n");
    ASSERT_TRUE(document.LFFlag());
    // Loaded into a fresh document these bytes would leave the flag false. A second Load on the
    // same document does not clear it, so this file would from now on be written with LF.
    Controller.PutFile(kFile, "a\r\nb\r\n");
    ASSERT_TRUE(document.Load());
    EXPECT_TRUE(document.LFFlag());
}

// The character at index 0 is not examined: "\x01abc" stays text and a leading NUL stays NUL. From
// index 1 on, a control character other than tab, CR and LF marks the file, and a NUL there is
// shown as 0x7F, while 0x01 is shown unchanged.
TEST_F(FileEditDocumentTest, ControlCharactersFromTheSecondOnMarkNonTextAndNulBecomes127)
{
    const struct
    {
        // Samples with a NUL inside need an explicit length, since a plain literal would be cut at
        // the NUL.
        QByteArray loaded;
        bool nonText;
        QString shown;
    } cases[] = {
        {QByteArray("ab\0cd", 5), true, QString::fromUtf16(u"ab\u007Fcd")},
        {"a\x01", true, "a\x01"},
        {"\x01" "abc\r\n", false, "\x01" "abc\r\n"},  // only the first character: still text
        {QByteArray("\0ab", 3), false, QString(QChar(0)) + "ab"},
        {"a\tb\rc\n", false, "a\tb\rc\n"},
    };
    for (const auto& c : cases) {
        TFileEditDocument document = Loaded(c.loaded);
        EXPECT_EQ(document.NonText(), c.nonText) << c.loaded.toHex().toStdString();
        EXPECT_EQ(document.Text(), c.shown) << c.loaded.toHex().toStdString();
    }
}

TEST_F(FileEditDocumentTest, ANonTextFileAsksBeforeWritingAndNoWritesNothing)
{
    TFileEditDocument document = Loaded(QByteArray("ab\0cd", 5));
    // Taken after loading, so that the comparison below sees only what Write sends.
    const int sends = Controller.CallCount(FakeController::Op::SendFile);
    Boxes.AnswerNextBox(IDNO);
    EXPECT_FALSE(document.Write(document.Text(), nullptr));
    EXPECT_EQ(Controller.CallCount(FakeController::Op::SendFile), sends);
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    const TMessageBoxRequest& box = Boxes.Boxes()[0];
    EXPECT_EQ(box.Caption, kFile + " - Редактирование");
    EXPECT_EQ(box.Text, "Внимание! Возможно файл не является текстовым и его редактирование может привести к "
                        "нарушению формата.\nВы уверены что хотите выполнить запись?");
    EXPECT_EQ(box.Flags, MB_YESNO | MB_ICONWARNING);

    // The question is put on each write: the earlier No is not remembered, and neither would a Yes
    // be needed if the file counted as text.
    Boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(document.Write(document.Text(), nullptr));
    // The NUL does not come back: its replacement 0x7F is what gets stored. The literal is split
    // because "c" and "d" are hex digits and would otherwise be read as part of the escape.
    EXPECT_EQ(Controller.FileBytes(kFile), "ab\x7F" "cd");
}

TEST_F(FileEditDocumentTest, AViewerExaminesNothingKeepsNulAndNeverWrites)
{
    // In edit mode these eight bytes would give the opposite on both counts: the NUL at index 2
    // marks non-text, and two LF against no CR LF sets the LF flag. Read-only mode skips the
    // examination and the NUL replacement.
    TFileEditDocument document = Loaded(QByteArray("ab\0cd\ne\n", 8), kFileEditReadOnly);
    EXPECT_FALSE(document.NonText());
    EXPECT_FALSE(document.LFFlag());
    EXPECT_EQ(document.Text(), QString::fromLatin1("ab\0cd\ne\n", 8));
    EXPECT_EQ(document.Caption(), kFile + " - Просмотр");
    const int sends = Controller.CallCount(FakeController::Op::SendFile);
    // Refused through the return value alone; nothing is sent to the controller, whatever text is
    // passed.
    EXPECT_FALSE(document.Write(QStringLiteral("x"), nullptr));
    EXPECT_EQ(Controller.CallCount(FakeController::Op::SendFile), sends);
}

TEST_F(FileEditDocumentTest, ANewFileLoadsNothingAndWithoutAPathItsWriteFails)
{
    // Without a path there is nothing to fetch, so Load succeeds with an empty text and makes no
    // GetFile call. IsNewFile is false here although the new-file mode was passed, so it is no
    // plain echo of the mode.
    TFileEditDocument document({}, QStringLiteral("Новый"), kFileEditNewFile, TFileOrigin::Controller);
    ASSERT_TRUE(document.Load());
    EXPECT_FALSE(document.IsNewFile());
    EXPECT_EQ(document.Text(), "");
    EXPECT_EQ(Controller.CallCount(FakeController::Op::GetFile), 0);
    EXPECT_FALSE(document.Write(QStringLiteral("text"), nullptr));
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Не удалось выполнить запись файла");
}

TEST_F(FileEditDocumentTest, FailuresOfLoadAndWriteShowTheirContext)
{
    // With a title the message names both the title and the file; the untitled document further
    // down gets the path only.
    TFileEditDocument missing(QStringLiteral("/tmp/none.log"), QStringLiteral("Журнал"), kFileEditReadOnly,
                              TFileOrigin::Controller);
    EXPECT_FALSE(missing.LoadShowingErrors(nullptr));
    Controller.PutFile(kFile, "x");
    Controller.RefuseNext(FakeController::Op::GetFile);
    TFileEditDocument refused(kFile, {}, 0, TFileOrigin::Controller);
    EXPECT_FALSE(refused.LoadShowingErrors(nullptr));
    // The exception does not leave Write: it ends as false and a box, and the controller keeps its
    // old bytes "x".
    Controller.FailNext(FakeController::Op::SendFile, EVX730Excetion(QStringLiteral("Ошибка записи")));
    EXPECT_FALSE(refused.Write(QStringLiteral("y"), nullptr));
    EXPECT_EQ(Controller.FileBytes(kFile), "x");

    QStringList texts;
    for (const TMessageBoxRequest& box : Boxes.Boxes())
        texts << box.Text;
    EXPECT_EQ(texts, (QStringList {"Не удалось загрузить «Журнал» (файл /tmp/none.log).",
                                   "Не удалось загрузить файл " + kFile + ".",
                                   "Не удалось выполнить запись файла"}));

    // With ExclusiveMode on, the same failure also shows the exception's message, as a bullet
    // after an empty line. The failure is armed again because the earlier write used up the first
    // one.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    Controller.FailNext(FakeController::Op::SendFile, EVX730Excetion(QStringLiteral("Ошибка записи")));
    EXPECT_FALSE(refused.Write(QStringLiteral("y"), nullptr));
    EXPECT_EQ(Boxes.Boxes().last().Text, "Не удалось выполнить запись файла\r\n\r\n• Ошибка записи")
        << Boxes.Boxes().last().Text.toStdString();
}

TEST_F(FileEditDocumentTest, APcFileIsReadAndReplacedOnTheDisk)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Отчёт.cfg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Encode1251(u"Строка\nдве\n"));
    // Closing flushes the buffered bytes; before that Load could find an empty file.
    file.close();
    TFileEditDocument document(path, {}, 0, TFileOrigin::PC);
    ASSERT_TRUE(document.Load());
    EXPECT_EQ(document.Text(), "Строка\nдве\n");
    EXPECT_EQ(document.Highlighter(), TFileHighlighter::Ini);
    // The file was loaded with LF only, so the typed CR LF are stored as LF, in Windows-1251 like
    // the original bytes.
    ASSERT_TRUE(document.Write(QStringLiteral("Строка\r\nтри\r\n"), nullptr));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Encode1251(u"Строка\nтри\n"));
    EXPECT_EQ(Controller.CallCount(FakeController::Op::GetFile), 0);
}

// Nothing is loaded here: all results follow from the path. The extension is compared without
// regard to case for the highlighter but keeps its own case in the filter, so "LINKS.INI" gives
// Ini and "*.INI". A name without an extension, such as "gprs", gets the all-files filter alone.
TEST(FileEditDocument, TitleCaptionHighlighterAndTheCopysNameComeFromThePath)
{
    const struct
    {
        QString path;
        TFileHighlighter highlighter;
        QString name;
        QString filter;
    } cases[] = {
        {"/usr/moravel/cfg/LINKS.INI", TFileHighlighter::Ini, "LINKS.INI", "*.INI|*.INI|Все файлы (*.*)|*.*"},
        {"/a/b.cfg", TFileHighlighter::Ini, "b.cfg", "*.cfg|*.cfg|Все файлы (*.*)|*.*"},
        {"/a/m.mdl", TFileHighlighter::Ini, "m.mdl", "*.mdl|*.mdl|Все файлы (*.*)|*.*"},
        {"/tmp/tags.xml", TFileHighlighter::Html, "tags.xml", "*.xml|*.xml|Все файлы (*.*)|*.*"},
        {"/a/i.htm", TFileHighlighter::Html, "i.htm", "*.htm|*.htm|Все файлы (*.*)|*.*"},
        {"/a/i.Html", TFileHighlighter::Html, "i.Html", "*.Html|*.Html|Все файлы (*.*)|*.*"},
        {"/tmp/mdm_0.log", TFileHighlighter::Log, "mdm_0.log", "*.log|*.log|Все файлы (*.*)|*.*"},
        {"/etc/ppp/peers/gprs", TFileHighlighter::None, "gprs", "Все файлы (*.*)|*.*"},
        {"/a.b/run.sh", TFileHighlighter::None, "run.sh", "*.sh|*.sh|Все файлы (*.*)|*.*"},
    };
    for (const auto& c : cases) {
        const TFileEditDocument document(c.path, {}, 0, TFileOrigin::Controller);
        EXPECT_EQ(document.Highlighter(), c.highlighter) << c.path.toStdString();
        EXPECT_EQ(document.CopyFileName(), c.name);
        EXPECT_EQ(document.CopyFilter(), c.filter);
        EXPECT_EQ(document.Title(), c.path);
    }
    const TFileEditDocument viewer("/tmp/mdm_0.log", QStringLiteral("Журнал GSM модуля"), kFileEditReadOnly,
                                   TFileOrigin::Controller);
    EXPECT_EQ(viewer.Caption(), "Журнал GSM модуля - Просмотр");
    EXPECT_EQ(viewer.CopyExtension(), "log");
}

TEST(FileEditDocument, ACopyIsSavedWithCrLfAndAFailureOpensTheDialogAgain)
{
    TScriptedDialogPresenter boxes;
    QTemporaryDir folder;
    // The folder "none" is never created, so saving under this name has to fail and bring up the
    // dialog again.
    const QString missing = folder.filePath(QStringLiteral("none/copy.log"));
    const QString good = folder.filePath(QStringLiteral("copy.log"));
    QStringList proposed;
    for (const QString& chosen : {missing, good}) {
        // Both answers are queued before the save starts. The chosen name is captured by value
        // because the handler runs after its loop step has ended.
        boxes.AnswerNextDialog([&proposed, chosen](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            // Read before typing over it: the first dialog proposes the name from the document's
            // path, the second the name that has just failed.
            proposed << files.selectedFiles().value(0).section(u'/', -1);
            TScriptedDialogPresenter::TypeFileNames(files, {chosen});
            return int(QDialog::Accepted);
        });
    }
    // The document is never loaded; the text to save comes from the argument.
    const TFileEditDocument document("/tmp/mdm_0.log", {}, kFileEditReadOnly, TFileOrigin::Controller);
    EXPECT_TRUE(document.SaveCopyWithDialog(QStringLiteral("RX 1\nTX 2"), nullptr));
    EXPECT_EQ(proposed, (QStringList {"mdm_0.log", "copy.log"}));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    // Only the beginning is compared, because the system's own error text follows it.
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Сохраните файл под другим именем или в другом месте,\r\n"
                                                  "т.к. не удалось сохранить файл на диске.\r\n\r\n\"" +
                                                  missing + "\"\r\n\r\nСообщение Windows об ошибке:\r\n"))
        << boxes.Boxes()[0].Text.toStdString();
    EXPECT_EQ(boxes.Boxes()[1].Text, "Файл успешно сохранене на диске.\r\n\r\n\"" + good + "\"");
    EXPECT_EQ(boxes.Boxes()[1].Caption, "Информация");
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A copy gets CR LF regardless of how the text came in, and no line break is added at the end.
    EXPECT_EQ(file.readAll(), "RX 1\r\nTX 2");

    boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(document.SaveCopyWithDialog(QStringLiteral("x"), nullptr));
}
