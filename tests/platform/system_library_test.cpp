/*
 * Binds C functions by name out of a shared library at run time and checks what is left behind
 * when that fails. A SystemLibrary takes the library's name, each bind then fills a function
 * pointer owned by the caller, and loaded() and error() are read afterwards to learn how the load
 * and the binds so far went.
 */
#include "platform/syslib/system_library.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zeq::syslib::SystemLibrary;

TEST(SystemLibraryTest, BindsFunctionsOfALoadedLibrary) {
  SystemLibrary libc("libc.so.6");
  decltype(&::strlen) length = nullptr;
  libc.bind(length, "strlen");
  ASSERT_TRUE(libc.loaded()) << libc.error();
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(libc.error(), "");
}

TEST(SystemLibraryTest, AMissingLibraryIsUnusableAndSaysWhich) {
  SystemLibrary missing("libzeq-not-installed.so.0");
  // Starts at a real function, so the null check below shows that bind cleared the pointer and did
  // not just leave it alone.
  decltype(&::strlen) length = &::strlen;
  missing.bind(length, "strlen");
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(length, nullptr);
  EXPECT_NE(missing.error().find("cannot load libzeq-not-installed.so.0"), std::string::npos) << missing.error();
}

TEST(SystemLibraryTest, AMissingFunctionMakesTheLibraryUnusableAndIsNamed) {
  SystemLibrary libc("libc.so.6");
  decltype(&::strlen) length = nullptr;
  decltype(&::strlen) absent = &::strlen;
  libc.bind(length, "strlen");
  libc.bind(absent, "zeq_no_such_function");
  EXPECT_FALSE(libc.loaded());
  EXPECT_EQ(absent, nullptr);
  EXPECT_NE(length, nullptr);  // what was bound before stays callable: the library stays open
  EXPECT_EQ(libc.error(), "the library has no function zeq_no_such_function");
  // Later binds fail too and keep the first error.
  decltype(&::strlen) later = &::strlen;
  libc.bind(later, "strlen");
  EXPECT_EQ(later, nullptr);
  EXPECT_EQ(libc.error(), "the library has no function zeq_no_such_function");
}

}  // namespace
