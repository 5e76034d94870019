#pragma once

#include <libpq-fe.h>
#include <memory>

// Owning handle of a libpq result. Internal to the layer: callers see fields.
struct TPgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using TPgResultPtr = std::unique_ptr<PGresult, TPgResultDeleter>;
