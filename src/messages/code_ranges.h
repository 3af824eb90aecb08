#pragma once
// The functional areas of the product's message ids and the first id of each, in steps of
// 10000 (the catalogue's ids of this program lie in "DB Access").
#include <array>
#include <cstdint>

namespace rudoz::messages {

struct TCodeRangeDesc {
  const char* Name;
  std::int32_t StartCode;
};

inline constexpr std::array<TCodeRangeDesc, 20> kCodeRanges = {{
    {"Inventory", 0},     {"Departments", 10000},  {"Vendors", 20000},
    {"Customers", 30000}, {"Sales", 40000},        {"SO", 50000},
    {"Vouchers", 60000},  {"PO", 70000},           {"Adjustments", 80000},
    {"Slips", 90000},     {"Preferences", 100000}, {"Print Engine", 110000},
    {"Hardware", 120000}, {"Reports", 130000},     {"FinancialExchange", 140000},
    {"EFT", 150000},      {"DB Access", 160000},   {"Security, Backup/Restore, Tools", 170000},
    {"Other", 180000},    {"Pipeline", 190000},
}};

}  // namespace rudoz::messages
