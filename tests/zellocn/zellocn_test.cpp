// The localisation library: English passes through, installed translations
// are found, measured and copied, and addresses it handed out stay valid.
#include "zellocn/zellocn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class LocalisationTest : public ::testing::Test {
protected:
  // Translations are set through free functions with no object to own them, so without this clear
  // an entry set by one test could be found by the next.
  void TearDown() override { LocTextClear(); }
};

TEST_F(LocalisationTest, EnglishPassesThroughUpToItsFirstZero) {
  const char text[] = "CALS Files (*.CAL)\0*.cal";
  // The array goes on after its inner zero, but only the 18 characters before it count.
  EXPECT_EQ(LocTextLength(text), 18);
  int32_t size = 0;
  // Null means that no translation is installed, yet size is still filled in: 18 characters and
  // their zero make 19.
  EXPECT_EQ(LocTextFind(text, &size), nullptr);
  EXPECT_EQ(size, 19);
  char copy[32];
  // The fill makes a write past the 19 bytes visible: the terminator belongs at index 18, and
  // index 19 must still be 'X'.
  std::memset(copy, 'X', sizeof copy);
  EXPECT_EQ(LocTextCopy(copy, text, 19), copy);
  EXPECT_STREQ(copy, "CALS Files (*.CAL)");
  EXPECT_EQ(copy[19], 'X');
}

TEST_F(LocalisationTest, InstalledTranslationsAreFoundMeasuredAndCopied) {
  ASSERT_EQ(LocTextSet("Can't load file driver", "Pilote introuvable"), 0);
  // The length is the translation's 18 characters, not the key's 22.
  EXPECT_EQ(LocTextLength("Can't load file driver"), 18);
  int32_t size = 0;
  const char *found = LocTextFind("Can't load file driver", &size);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "Pilote introuvable");
  EXPECT_EQ(size, 19);
  char copy[19];
  EXPECT_STREQ(LocTextCopy(copy, "Can't load file driver", sizeof copy), "Pilote introuvable");
  EXPECT_EQ(LocTextFind("can't load file driver", nullptr), nullptr) << "keys are exact";
}

TEST_F(LocalisationTest, CopiesAreCutAndEndWithAZero) {
  // Five bytes leave room for four characters and the zero. No room or no destination gives null,
  // while a null source still gives an empty string.
  char copy[5];
  EXPECT_STREQ(LocTextCopy(copy, "a longer text", sizeof copy), "a lo");
  EXPECT_EQ(LocTextCopy(copy, "text", 0), nullptr);
  EXPECT_EQ(LocTextCopy(nullptr, "text", 5), nullptr);
  EXPECT_STREQ(LocTextCopy(copy, nullptr, sizeof copy), "");
}

TEST_F(LocalisationTest, CopyNCopiesExactlyItsBytes) {
  const char source[] = "ab\0cd";
  char copy[8];
  std::memset(copy, 'X', sizeof copy);
  EXPECT_EQ(LocTextCopyN(copy, source, 5), copy);
  EXPECT_EQ(std::string(copy, 6), std::string("ab\0cdX", 6));
  // A count of zero still returns the destination, unlike LocTextCopy with a size of 0.
  EXPECT_EQ(LocTextCopyN(copy, source, 0), copy);
}

TEST_F(LocalisationTest, AddressesStayValidWhenTranslationsChange) {
  ASSERT_EQ(LocTextSet("Binary", "Binaire"), 0);
  // This pointer is kept through a replacement, a removal and a clear, and must still read
  // "Binaire" at the end.
  const char *first = LocTextFind("Binary", nullptr);
  ASSERT_EQ(LocTextSet("Binary", "Zweiwertig"), 0);
  EXPECT_STREQ(LocTextFind("Binary", nullptr), "Zweiwertig");
  // A null translation removes the entry.
  ASSERT_EQ(LocTextSet("Binary", nullptr), 0);
  EXPECT_EQ(LocTextFind("Binary", nullptr), nullptr);
  LocTextClear();
  EXPECT_STREQ(first, "Binaire");
}

TEST_F(LocalisationTest, RefusesAnEmptyKey) {
  EXPECT_EQ(LocTextSet(nullptr, "x"), ERR_INVALID_ARG);
  EXPECT_EQ(LocTextSet("", "x"), ERR_INVALID_ARG);
}

TEST_F(LocalisationTest, LookupsAndChangesOnSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread sets and finds a key of its own, so the value just set must come back whatever
    // the others do. The lookup of "Binary" adds a read of a key that all threads share.
    threads.emplace_back([t] {
      const std::string key = "text " + std::to_string(t);
      for (int i = 0; i < 500; ++i) {
        const std::string value = key + " #" + std::to_string(i);
        EXPECT_EQ(LocTextSet(key.c_str(), value.c_str()), 0);
        EXPECT_STREQ(LocTextFind(key.c_str(), nullptr), value.c_str());
        LocTextLength("Binary");
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
}

} // namespace
