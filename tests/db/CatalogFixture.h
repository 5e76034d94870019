#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "UDBObjectFactory.h"

// A factory for "PostgreSQL" whose connection is open on the fixture
// cluster, with the classes of the roles registered as the program does.
class CatalogTest : public ::testing::Test {
protected:
  void SetUp() override;
  std::unique_ptr<TDBObjectFactory> Factory;
};
