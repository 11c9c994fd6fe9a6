/*
 * Holds the one out-of-line type definition that the header-declared root needs.
 */
#include "tests/framework/ui/ui_fixture.h"

namespace UITest {
VELMORA_DEFINE_TYPE(TestRoot, "UITest.TestRoot") {}
}  // namespace UITest
