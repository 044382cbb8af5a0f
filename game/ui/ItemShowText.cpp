/*
 * Shows an item's localized notice and subtitle line, counting calls so that it falls silent once
 * its limit is reached.
 */
#include "ui/ItemShowText.h"

#include "core/LocalLanguageSetting.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

using namespace exposure;

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kLineSeconds = 6.0f;
}  // namespace

void ItemShowText::Reflect(TypeBuilder<ItemShowText>& t) {
    t.Field("iterator", &ItemShowText::iterator)
        .Field("m_iterator", &ItemShowText::m_iterator)
        .Field("table", &ItemShowText::table)
        .Field("key", &ItemShowText::key)
        .Field("table_Line", &ItemShowText::table_Line)
        .Field("key_Line", &ItemShowText::key_Line);
}

// The count rises before anything is shown, so a call is used up even if both tables are empty or
// a UI layer is absent. With the defaults the first call passes (0 >= 1 is false) and the second
// returns (1 >= 1).
void ItemShowText::ShowText() {
    if (m_iterator >= iterator) return;
    ++m_iterator;
    LocalLanguageSetting& lang = LocalLanguageSetting::Instance();
    if (!table.empty())
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(lang.GetLocalText(table, key), false, kNoticeSeconds);
    if (!table_Line.empty())
        if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
            lines->EnterLine(lang.GetLocalText(table_Line, key_Line), kLineSeconds, false);
            lines->ShowLine();
        }
}
