// The window tests run on Qt's offscreen platform (QT_QPA_PLATFORM=offscreen, set by
// CTest). The application object is set up once, as the program's entry point does,
// and only when tests run (listing the tests needs no window system).
#include <gtest/gtest.h>

#include "vcl/application.h"

namespace {

class WindowSystem : public ::testing::Environment {
public:
    void SetUp() override {
        korvane::vcl::Application.Initialize();
        korvane::vcl::Application.SetTitle("KRV04");
    }
    void TearDown() override { korvane::vcl::Application.ShutDown(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WindowSystem);
    return RUN_ALL_TESTS();
}
