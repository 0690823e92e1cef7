// The first two bytes place the caret, the rest is the script text (Windows-
// 1251). The completion list is filled in both modes and its best item found;
// the argument hint is prepared and, at the same caret, must still be for the
// same call; every item's texts are made.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "DWSHelpContext.h"
#include "MassUpdateTestUnit.h"

#include <cstddef>
#include <cstdint>

namespace {

const TScriptEngine& engine()
{
    static TScriptEngine* e = [] {
        auto* made = new TScriptEngine;
        made->AddUnit(MassUpdateTestUnit([](const QString&, TScriptCall&) {}));
        return made;
    }();
    return *e;
}

void checkList(const TCompletionList& list, const QString& lineBeforeCaret)
{
    for (const TSymbol* s : list.Items())
        FuzzCheck(SymbolItemHint(s).endsWith(u';'));
    const int best = list.BestItem(lineBeforeCaret);
    FuzzCheck(list.Items().empty() ? best == -1 : best >= 0 && best < int(list.Items().size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    const QStringList lines = text.split(u'\n');
    const int offset = (data[0] | data[1] << 8) % int(text.size() + 1);
    int line = 0;
    int column = offset;
    while (line + 1 < lines.size() && column > lines[line].size()) {
        column -= int(lines[line].size()) + 1;
        ++line;
    }
    const QString before = lines[line].left(column);

    const TTextRange word = IdentifierAroundCaret(lines[line], column);
    FuzzCheck(word.Start <= column && column <= word.End && word.End <= lines[line].size());
    if (!CaretInsideString(before)) {
        for (bool automatic : {false, true}) {
            TCompletionList list;
            const bool filled = list.Fill(engine(), lines, line, column, automatic);
            FuzzCheck(filled || list.Items().empty());
            checkList(list, before);
        }
    }

    TArgHint hint;
    if (hint.Prepare(engine(), lines, line, column)) {
        const int index = hint.ParameterIndex();
        FuzzCheck(hint.Update(lines, line, column) && hint.ParameterIndex() == index);
        const QSize size = ArgHintSize(hint.Segments(), [](const QString& s, bool bold) { return int(s.size()) * (bold ? 7 : 6); }, 12);
        FuzzCheck(size.width() >= 10 && size.height() == 16);
    } else {
        FuzzCheck(hint.Parameters().empty() && hint.Line() == -1);
    }
    return 0;
}
