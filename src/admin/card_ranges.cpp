/*
 * Checks and stores card number ranges in CardKHD, and describes the list the range window shows.
 * add trims both ends, refuses with the offending field's name when one is empty or their lengths
 * differ, and shows a database error as a refusal. listQuery and listColumns give that window's
 * query and its three columns in id order.
 */
#include "card_ranges.h"

#include "core/database.h"

namespace hy::cardranges {

Outcome add(const AppContext &ctx, Prompter &prompter, const CardRangeInput &input)
{
    const QString start = input.start.trimmed();
    const QString end = input.end.trimmed();
    if (start.isEmpty()) {
        prompter.info(QStringLiteral("开始号段不能为空."));
        return Outcome::refused(CardRangeInput::startField());
    }
    if (end.isEmpty()) {
        prompter.info(QStringLiteral("结束号段不能为空."));
        return Outcome::refused(CardRangeInput::endField());
    }
    // Only the lengths are compared, after trimming. So "001" to "0100" is refused, while the
    // characters themselves and their order are not checked.
    if (start.size() != end.size()) {
        prompter.info(QStringLiteral("开始号段和结束号段数据长度应一致."));
        return Outcome::refused(CardRangeInput::endField());
    }
    try {
        exec(ctx.db(), QStringLiteral("INSERT INTO CardKHD(khdstart,khdend) VALUES(:khdstart,:khdend)"),
             {{QStringLiteral(":khdstart"), start}, {QStringLiteral(":khdend"), end}});
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    prompter.info(QStringLiteral("设置成功"));
    return Outcome::success();
}

QueryTableModel::Query listQuery()
{
    return {QStringLiteral("SELECT id, khdstart, khdend FROM CardKHD ORDER BY id"), {}};
}

std::vector<ColumnSpec> listColumns()
{
    auto column = [](const char *field, const char *title, CellFormat format, int width) {
        ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.format = format;
        c.width = width;
        return c;
    };
    return {column("id", "编号", CellFormat::Integer, 6), column("khdstart", "开始号段", CellFormat::Text, 20),
            column("khdend", "结束号段", CellFormat::Text, 20)};
}

} // namespace hy::cardranges
