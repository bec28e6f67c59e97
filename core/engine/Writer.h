#pragma once
// Writes a book into its workbook stream in one pass and releases it.
namespace xls {

// 0; -2 handle outside 0..31; -3 no book; -1 the active sheet and every sheet
// after it are hidden (the book stays open); -5 a write failed.
int closeBook(int handle);

}  // namespace xls
