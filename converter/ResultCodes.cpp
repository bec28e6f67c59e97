/*
 * Maps result codes to Japanese texts through one table with two wordings for each code, one for
 * the closing message and one for the error lookup. Both functions share the same search and
 * differ in what they say about a code that has no entry. A new result code needs a row here, or
 * it is reported as unknown.
 */
#include "converter/ResultCodes.h"

namespace tmo {
namespace {

// The texts are string literals, so the pointers stay valid for the whole run.
struct Texts {
    int code;
    const char* closing;
    const char* error;
};

// The two sets differ on purpose in wording and in full- and half-width forms.
constexpr Texts kTexts[] = {
    {kSuccess, "正常に処理を終了しました", ""},
    {kRowLimit, "EXCEL最大行まで変換しました", "Ｅｘｃｅｌ最大行まで変換しました"},
    {kBusy, "現在 他で変換中の為、実行出来ません", "現在他で変換中の為、実行できません"},
    {kNoMemory, "メモリ不足の為、処理できません", "メモリ不足です"},
    {kNoCodeTable, "初期化用ﾌｧｲﾙがありません", "初期化用ファイルがありません"},
    {kNoInputName, "入力ﾌｧｲﾙの指定に誤りがあります", "入力ファイルの指定に誤りがあります"},
    {kNoOutputName, "出力ﾌｧｲﾙの指定に誤りがあります", "出力ファイルの指定に誤りがあります"},
    {kBadFieldFile, "ﾌｨｰﾙﾄﾞﾌｧｲﾙの指定に誤りがあります", "フィールドファイルの指定に誤りがあります"},
    {kNoFileKind, "ﾌｧｲﾙ種別の設定がありません", "ファイル種別の指定がありません"},
    {kConflictingOptions, "引数に矛盾があります", "引数に矛盾があります"},
    {kInputUnreadable, "入力ﾌｧｲﾙが読み込めません", "入力ファイルが読み込めません"},
    {kInputEmpty, "入力ﾌｧｲﾙにデータがありません", "入力ファイルにデータがありません"},
    {kFieldFileUnreadable, "ﾌｨｰﾙﾄﾞﾌｧｲﾙが読み込めません", "フィールドファイルが読み込めません"},
    {kRecordLength, "ﾌｨｰﾙﾄﾞﾌｧｲﾙのﾚｺｰﾄﾞ長が不正です", "フィールドファイルのレコード長が不正です"},
    {kFieldFileSyntax, "ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています", "フィールドファイルの書式が間違っています"},
    {kNotForCsv, "CSV変換では使用出来ない変換属性です", "ＣＳＶ変換では使用できない属性です"},
    {kFieldTooLong, "項目の長さが限界を越えました", "ＣＳＶの項目の長さが限界をこえました"},
    {kCannotCreate, "EXCELﾌｧｲﾙを作成出来ません。", "Ｅｘｃｅｌファイルが作成できません"},
    {kHeadingFailed, "EXCELﾌｧｲﾙを作成出来ません。", "Ｅｘｃｅｌファイルが作成できません"},
    {kWriteFailed, "EXCELﾌｧｲﾙを書き込めません。", "Ｅｘｃｅｌファイルが書き込めません"},
    {kCsvFieldCount, "CSVの項目数がﾌｨｰﾙﾄﾞﾌｧｲﾙと合いません", "ＣＳＶの項目数がフィールドファイルと合いません"},
    {kCsvDataStopped, "CSVの途中に使用出来ない文字があります", "ＣＳＶの途中に使用できない文字があります"},
};

// Searches from the top and returns null when no row has the code; both callers test for that.
const Texts* find(int code) {
    for (const Texts& t : kTexts)
        if (t.code == code) return &t;
    return nullptr;
}

}  // namespace

std::string closingText(int code) {
    const Texts* t = find(code);
    return t ? t->closing : "その他のエラー";
}

std::string errorText(int code) {
    const Texts* t = find(code);
    // Success has an entry with an empty text, so code 0 gives an empty string and not the
    // unknown-code text.
    if (t) return t->error;
    return "存在しないエラーです(" + std::to_string(code) + ")";
}

}  // namespace tmo
