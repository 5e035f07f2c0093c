/*
 * Reads result cells as text or numbers and ends transactions. A row or column out of range throws
 * std::out_of_range, unlike a NULL cell.
 */
#include "services/store/sql_database.h"

#include <charconv>

std::string SqlResult::Text(std::size_t row, std::size_t column) const {
  const std::optional<std::string>& cell = rows.at(row).at(column);
  return cell ? *cell : std::string();
}

std::int64_t SqlResult::Int(std::size_t row, std::size_t column) const {
  const std::optional<std::string>& cell = rows.at(row).at(column);
  std::int64_t value = 0;
  // Text that does not start with a number leaves value at 0; "12abc" gives 12.
  if (cell) std::from_chars(cell->data(), cell->data() + cell->size(), value);
  return value;
}

SqlTransaction::~SqlTransaction() {
  if (m_done) return;
  try {
    m_db.Execute("ROLLBACK");
  } catch (const SqlError&) {
    // a lost connection has ended the transaction already
  }
}

void SqlTransaction::Commit() {
  m_db.Execute("COMMIT");
  // Set only after COMMIT succeeded, so that a failed one is still rolled back by the destructor.
  m_done = true;
}
