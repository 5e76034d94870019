/*
 * Serves rows from a result fetched whole. Run describes the statement, settles its plan and
 * executes it once. The columns go with the result into the source, which answers every row from
 * that one PGresult, so Fetch has nothing more to get.
 */
#include "UPgMemorySource.h"

#include "UPgConnection.h"
#include "UPgStatementPlan.h"

TPgMemorySource::TPgMemorySource(TPgResultPtr result, std::vector<TPgColumn> columns)
    : FResult(std::move(result)) {
  FColumns = std::move(columns);
}

std::unique_ptr<TPgMemorySource> TPgMemorySource::Run(TPgConnection& conn, const QByteArray& sql,
                                                      TPgBindings& b) {
  TPgStatementPlan plan = TPgStatementPlan::Describe(conn, sql, b);
  plan.Settle(conn, b, false);
  TPgResultPtr result = conn.Exec(plan.Sql, &b, plan.ResultFormat);
  return std::make_unique<TPgMemorySource>(std::move(result), std::move(plan.Columns));
}

qint64 TPgMemorySource::RowCount() const {
  return FResult ? PQntuples(FResult.get()) : 0;
}

TPgValue TPgMemorySource::Value(qint64 row, int column) const {
  // libpq indexes rows by int, hence the narrowing of row.
  return TPgValue::FromResult(FResult.get(), int(row), column);
}
