#pragma once
// The fixed texts of the vocabulary sheet: the connection string's parts, the table and the column
// names, and the statements sent as they stand. GB18030 text: include only from velumin_gb18030 code.
static_assert(sizeof("中") == 3, "statement texts must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::语句 {

inline constexpr char 工作簿文件名[] = "新标准日本语初级词汇表.xls";
inline constexpr char 驱动名[] = "Microsoft Excel Driver (*.xls)";
inline constexpr char 连接串前缀[] = "DBQ=";
inline constexpr char 连接串后缀[] = ";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False";

inline constexpr char 全部计数[] = "select count(*) from [sheet1$]";
inline constexpr char 全部课程计数[] = "select count(*) from [sheet1$] where 1 = 1";
inline constexpr char 上册计数[] = "select count(*) from [sheet1$] where 所属课文 < 25";
inline constexpr char 下册计数[] = "select count(*) from [sheet1$] where 所属课文 > 24";
inline constexpr char 课文范围计数前缀[] = "select count(*) from [sheet1$] where 所属课文 >= ";
inline constexpr char 课文范围计数中段[] = " and 所属课文 <= ";
inline constexpr char 易忘词计数[] = "select count(*) from [sheet1$] where 易忘词库 = '1'";
inline constexpr char 单词条件[] = " and 词语分类 = '单词'";
inline constexpr char 短语条件[] = " and 词语分类 = '短语'";
inline constexpr char 单词语句前缀[] = "select * from [sheet1$] where 序号 = ";
inline constexpr char 加入易忘前缀[] = "update [sheet1$] set 易忘词库 = 1 where 序号 = ";
inline constexpr char 删除易忘前缀[] = "update [sheet1$] set 易忘词库 = '' where 序号 = ";

inline constexpr char 列_序号[] = "序号";
inline constexpr char 列_所属课文[] = "所属课文";
inline constexpr char 列_词语分类[] = "词语分类";
inline constexpr char 列_易忘词库[] = "易忘词库";

}  // namespace velumin::语句
