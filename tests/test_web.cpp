#include <gtest/gtest.h>

#include "platform/web/web_layout.h"

namespace tw::web {
namespace {

TEST(WebLayout, Placeholder) { EXPECT_EQ(ButtonCode(0), 1); }

}  // namespace
}  // namespace tw::web
