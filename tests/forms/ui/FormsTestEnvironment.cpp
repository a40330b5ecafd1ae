// The form tests start as the program does: the form layer and its windows installed once.

#include "FormLayer.h"
#include "FormTreeCtrl.h"

#include <gtest/gtest.h>

namespace {

class FormsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InitFormLayer();
        InitFormWindows();
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FormsEnvironment);

} // namespace
