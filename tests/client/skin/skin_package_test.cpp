// Checks the built skin packages of both programs: layouts parse, every picture a layout names is
// in the package with a frame rectangle that fits it, every picture has the size its layouts were
// drawn for, and every control the windows look up by name is in its layout.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <ostream>
#include <regex>
#include <set>

#include "picture_header.h"
#include "skin_archive.h"
#include "skin_packages.h"

namespace {

// A control is matched by its name attribute, case included, and then its XML element name must
// equal element.
struct Control {
  const char* name;
  const char* element;
};

// An empty control list still has a purpose: the layout gets parsed and counts as covered in the
// lookup test.
struct LayoutControls {
  const char* layout;
  std::vector<Control> controls;
};

// Everything the parameterized tests need to know about one package. The names in absentPictures
// are compared with normalised ones, so they must be written in lower case with forward slashes.
struct PackageCase {
  const char* label;
  const SkinPackage* package;
  // Names the layouts use on purpose without a package entry (filled in at run time, or nothing
  // drawn).
  std::set<std::string> absentPictures;
  // The controls the windows' code looks up, per layout.
  std::vector<LayoutControls> lookups;
};

// Must stay above kClientCase: objects in one source file are initialised in order of definition,
// and building that table copies this list through PageControls.
const std::vector<Control> kPictureToolBar = {
    {"imagetoolbar", "HorizontalLayout"}, {"adaptationbtn", "Button"}, {"movebtn", "Button"},
    {"cutbtn", "Button"},                 {"zoominbtn", "Button"},     {"zoomoutbtn", "Button"},
    {"waitocr", "Control"},               {"covertinggif", "GifAnim"}, {"ocrtextarea", "RichEdit"}};

// Returns a copy of the shared nine controls plus the page's own button, ten in all, leaving the
// shared list untouched for the next page.
std::vector<Control> PageControls(Control picture) {
  std::vector<Control> controls = kPictureToolBar;
  controls.push_back(picture);
  return controls;
}

// Layout names here must match the package's list letter for letter, as in listItem.xml, because
// the coverage check compares them exactly even though reading from the archive ignores case. Only
// the address of kClientSkin is stored, so this table doesn't depend on that object being
// initialised first.
const PackageCase kClientCase = {
    "client",
    &kClientSkin,
    {"res/useravtar.png", "global/list_header_bg.png"},
    {
        {"mainwnd.xml",
         {{"singleocropt", "Option"},         {"batchocropt", "Option"},
          {"screenocropt", "Option"},         {"pdfconvertbtn", "Button"},
          {"pdfconvertgif", "GifAnim"},       {"menubtn", "Button"},
          {"minibtn", "Button"},              {"closebtn", "Button"},
          {"loginicobtn", "Button"},          {"loginbtn", "Button"},
          {"userhead", "HeadIcon"},           {"userheadbtn", "Button"},
          {"nickname", "Button"},             {"OCRTabModule", "TabLayout"},
          {"sourcedirradio", "Option"},       {"customdirradio", "Option"},
          {"ocrdirpath", "Edit"},             {"changedirpathbtn", "Button"},
          {"opendirpathbtn", "Button"},       {"formatradio", "Option"},
          {"editradio", "Option"},            {"ConvertTabModule", "TabLayout"},
          {"singleconvertbtn", "Button"},     {"singleconverting", "Label"},
          {"singleconvertedbtn", "Button"},   {"batchconvertbtn", "Button"},
          {"screenconvertbtn", "Button"},     {"screenconverting", "Label"},
          {"screenconvertedbtn", "Button"}}},
        {"singleocrwnd.xml", PageControls({"singleselectpicbtn", "Button"})},
        {"screenocrwnd.xml", PageControls({"cutscreenocr", "Button"})},
        {"batchocrwnd.xml",
         {{"addfilebtn", "Button"},
          {"addfolderbtn", "Button"},
          {"clearlistbtn", "Button"},
          {"batchselectpicbtn", "Button"},
          {"BatchOCR_List", "List"}}},
        {"singleocrview.xml", {}},
        {"uploadbtn.xml", {{"uploadbtn", "Button"}}},
        {"deletebtn.xml", {{"deletebtn", "Button"}}},
        {"listItem.xml", {{"new_node", "ListContainerElement"}}},
        {"commondlg.xml",
         {{"commondlgTabModule", "TabLayout"},
          {"MsgDlg", "VerticalLayout"},
          {"MsgYNDlg", "VerticalLayout"},
          {"msgtitle", "Label"},
          {"msgtext", "Label"},
          {"msgconfirmbtn", "Button"},
          {"msgyntitle", "Label"},
          {"msgyntext", "Label"},
          {"msgyncancelbtn", "Button"},
          {"msgynconfirmbtn", "Button"}}},
        {"mainmenuwnd.xml",
         {{"settingsbtn", "Button"}, {"checkupdatebtn", "Button"}, {"officialsitebtn", "Button"}, {"aboutusbtn", "Button"}}},
        {"screenshottoolwnd.xml", {{"sstclosebtn", "Button"}, {"sstfinishbtn", "Button"}}},
        {"usercenterinfownd.xml",
         {{"userhead", "HeadIcon"}, {"nickname", "Label"}, {"mobile", "Label"}, {"logoutbtn", "Button"}}},
        {"registerloginwnd.xml", {{"closebtn", "Button"}, {"loading", "GifAnim"}}},
        {"qqloginwnd.xml", {{"closebtn", "Button"}}},
        {"wechatloginwnd.xml", {{"closebtn", "Button"}}},
        {"bindcellphonewnd.xml", {{"closebtn", "Button"}}},
        {"settingswnd.xml",
         {{"closebtn", "Button"}, {"recognizeaftercapture", "Option"}, {"copyafterrecognition", "Option"},
          {"hotkeyfield", "KeyCapture"}, {"hotkeyerror", "Label"}, {"lang-auto", "Option"}, {"lang-pt", "Option"},
          {"closetotray", "Option"}, {"closequit", "Option"}, {"cancelbtn", "Button"}, {"savebtn", "Button"}}},
    },
};

// The set of absent pictures is empty, so each picture these layouts name has to resolve to an
// entry.
const PackageCase kUpdaterCase = {
    "updater",
    &kUpdaterSkin,
    {},
    {
        {"checkupdate.xml",
         {{"update_logo", "Text"},
          {"msgtext", "Label"},
          {"Versiontext", "Label"},
          {"cancelbtn", "Button"},
          {"confirmbtn", "Button"}}},
        {"updatestart.xml",
         {{"updata_log_logo", "Text"},
          {"cur_version", "Text"},
          {"new_version", "Text"},
          {"update_info", "Text"},
          {"update_info_more", "Button"},
          {"update_info_text", "RichEdit"},
          {"updatebtn", "Button"},
          {"closebtn", "Button"}}},
        {"updateinstall.xml",
         {{"down_label", "Text"},
          {"down_text", "Text"},
          {"install_text", "Text"},
          {"down_progress", "Progress"},
          {"installminbtn", "Button"}}},
    },
};

// GoogleTest finds this overload through the namespace of PackageCase and prints the label where
// it would otherwise print a pointer value.
void PrintTo(const PackageCase* c, std::ostream* os) { *os << c->label; }

// One picture a layout names, with the frame rectangle it cuts from it, if any.
struct PictureUse {
  std::string file;
  // Left empty when the layout gives no rectangle; the frame check is then skipped.
  std::string source;
};

// Image attributes hold either a bare file name or "file='...' source='...' ..."; a Default's
// value holds whole attribute lists with such specs inside.
void CollectPictureUses(const pugi::xml_attribute& attribute, std::vector<PictureUse>& uses) {
  const std::string name = attribute.name();
  const std::string value = attribute.value();
  // The second group stops at a double quote, so in a Default's value a picture can't pick up the
  // rectangle of a later attribute. From "file='a.png' source='0,0,10,20'" the groups are a.png
  // and the rest, in which kSource then finds 0,0,10,20.
  static const std::regex kSpec(R"(file='([^']*)'([^"]*))");
  static const std::regex kSource(R"(source='([^']*)')");
  bool any = false;
  for (auto it = std::sregex_iterator(value.begin(), value.end(), kSpec); it != std::sregex_iterator(); ++it) {
    PictureUse use{(*it)[1], ""};
    const std::string rest = (*it)[2];
    std::smatch source;
    if (std::regex_search(rest, source, kSource)) use.source = source[1];
    uses.push_back(use);
    any = true;
  }
  // The length test comes first because size() - 5 would wrap around for a shorter name. A bare
  // value counts as a file name only when the attribute name ends in "image" and no file='...'
  // spec was found.
  const bool imageAttribute = name.size() >= 5 && name.compare(name.size() - 5, 5, "image") == 0;
  if (!any && imageAttribute && !value.empty()) uses.push_back({value, ""});
}

// Each test gets a new fixture and so opens the package afresh; the parameter chooses which
// package.
class SkinPackageTest : public testing::TestWithParam<const PackageCase*> {
 protected:
  void SetUp() override {
    const PackageCase& c = *GetParam();
    // After a skip or a fatal failure in SetUp, GoogleTest doesn't run the test body, which is why
    // the bodies can use archive without checking it.
    if (c.package->zipPath.empty()) GTEST_SKIP() << "the " << c.label << " skin is not part of this build";
    std::string error;
    archive = SkinArchive::Open(c.package->zipPath, error);
    ASSERT_TRUE(archive) << error;
  }

  // Uses EXPECT because the ASSERT macros need a function returning void. On failure the caller
  // gets a document without the expected content and carries on, so its own checks may fail as
  // well. load_buffer parses a private copy, so the document outlives bytes.
  pugi::xml_document ParseLayout(const std::string& layout) {
    pugi::xml_document document;
    const auto bytes = archive->Read(layout);
    EXPECT_TRUE(bytes) << layout << " is not in the package";
    if (bytes) {
      const pugi::xml_parse_result parsed = document.load_buffer(bytes->data(), bytes->size());
      EXPECT_TRUE(parsed) << layout << ": " << parsed.description() << " at byte " << parsed.offset;
    }
    return document;
  }

  // Optional because SkinArchive has no default constructor; SetUp fills it.
  std::optional<SkinArchive> archive;
};

TEST_P(SkinPackageTest, HoldsExactlyItsLayoutsAndPicturesInBuildOrder) {
  std::vector<std::string> expected = GetParam()->package->layouts;
  for (const SkinPicture& picture : GetParam()->package->pictures) expected.push_back(picture.entry);
  // Comparing whole vectors catches an extra, missing, repeated, misspelt or reordered entry at
  // once. All layouts come first, then the pictures in table order.
  EXPECT_EQ(archive->Entries(), expected);
}

TEST_P(SkinPackageTest, EveryLayoutParsesWithAWindowRoot) {
  for (const std::string& layout : GetParam()->package->layouts) {
    const pugi::xml_document document = ParseLayout(layout);
    // A document that has no root gives an empty name here, so an unreadable layout fails this
    // check too.
    EXPECT_STREQ(document.document_element().name(), "Window") << layout;
  }
}

TEST_P(SkinPackageTest, EveryPictureAndIncludeALayoutNamesIsInThePackageAndFramesFit) {
  // Minus signs are accepted so that a negative edge reaches the range check and is reported with
  // the picture's size. Spaces or a missing number fail the match itself.
  const std::regex kRect(R"((-?\d+),(-?\d+),(-?\d+),(-?\d+))");
  for (const std::string& layout : GetParam()->package->layouts) {
    const pugi::xml_document document = ParseLayout(layout);
    std::vector<PictureUse> uses;
    for (const pugi::xpath_node& node : document.select_nodes("//*")) {
      const pugi::xml_node element = node.node();
      if (std::string(element.name()) == "Include") {
        EXPECT_TRUE(archive->Resolve(element.attribute("source").value()))
            << layout << " includes the missing " << element.attribute("source").value();
      }
      for (const pugi::xml_attribute& attribute : element.attributes()) CollectPictureUses(attribute, uses);
    }
    for (const PictureUse& use : uses) {
      // Normalising first lets a reference such as Global\List_Header_BG.png match its lower-case
      // entry in the set.
      if (GetParam()->absentPictures.count(NormaliseEntryName(use.file))) continue;
      const auto entry = archive->Resolve(use.file);
      // Fatal because entry is dereferenced next; the first missing picture therefore ends the
      // test for this package.
      ASSERT_TRUE(entry) << layout << " names the missing picture " << use.file;
      const auto size = ReadPictureSize(*archive->Read(*entry));
      ASSERT_TRUE(size) << *entry << " is neither PNG nor GIF";
      if (use.source.empty()) continue;
      std::smatch rect;
      ASSERT_TRUE(std::regex_match(use.source, rect, kRect)) << layout << ": source '" << use.source << "'";
      const int left = std::stoi(rect[1]), top = std::stoi(rect[2]);
      const int right = std::stoi(rect[3]), bottom = std::stoi(rect[4]);
      // Right and bottom are exclusive edges, so they may equal the picture's size. For a 60 x 20
      // picture, 40,0,60,20 fits, while 40,0,61,20 is too wide and 40,0,40,20 is empty; both of
      // those fail.
      EXPECT_TRUE(0 <= left && left < right && right <= size->width && 0 <= top && top < bottom &&
                  bottom <= size->height)
          << layout << " cuts " << use.source << " from " << *entry << " of " << size->width << " x "
          << size->height;
    }
  }
}

TEST_P(SkinPackageTest, EveryPictureHasItsTableSizeAndAnimationsMove) {
  for (const SkinPicture& picture : GetParam()->package->pictures) {
    const auto bytes = archive->Read(picture.entry);
    ASSERT_TRUE(bytes) << picture.entry << " is not in the package";
    const auto size = ReadPictureSize(*bytes);
    ASSERT_TRUE(size) << picture.entry << " is neither PNG nor GIF";
    EXPECT_EQ(size->width, picture.width) << picture.entry;
    EXPECT_EQ(size->height, picture.height) << picture.entry;
    // The suffix test is case-sensitive, so an entry ending in .GIF would land in the other branch
    // and fail there.
    if (picture.entry.ends_with(".gif")) {
      const auto frames = CountGifFrames(*bytes);
      ASSERT_TRUE(frames) << picture.entry << " has a broken block structure";
      EXPECT_GT(*frames, 1) << picture.entry << " is not animated";
    } else {
      EXPECT_TRUE(picture.entry.ends_with(".png")) << picture.entry;
      // ReadPictureSize accepts either format, so this is what catches a GIF stored under a .png
      // name. The comparison starts at byte 1, after the signature's 0x89.
      EXPECT_EQ(bytes->compare(1, 3, "PNG"), 0) << picture.entry << " is not a PNG file";
    }
  }
}

TEST_P(SkinPackageTest, EveryControlTheWindowsLookUpIsInItsLayout) {
  std::set<std::string> covered;
  for (const LayoutControls& lookup : GetParam()->lookups) {
    covered.insert(lookup.layout);
    const pugi::xml_document document = ParseLayout(lookup.layout);
    for (const Control& control : lookup.controls) {
      // The search takes the first node with that name, so where a name occurs twice only the
      // first one's element is compared.
      const pugi::xml_node found = document.find_node([&](const pugi::xml_node& node) {
        return std::string(node.attribute("name").value()) == control.name;
      });
      ASSERT_TRUE(found) << lookup.layout << " has no control \"" << control.name << "\"";
      EXPECT_STREQ(found.name(), control.element) << lookup.layout << ": \"" << control.name << "\"";
    }
  }
  // The reverse check: a layout added to the package without a row in lookups fails here. Only
  // font.xml is exempt.
  for (const std::string& layout : GetParam()->package->layouts) {
    if (layout == "font.xml") continue;
    EXPECT_TRUE(covered.count(layout)) << layout << " has no entry in the table";
  }
}

TEST(SkinArchiveLookup, IgnoresCaseAndTreatsBackslashAsSlash) {
  // This test doesn't use the fixture, so it repeats the skip and opens the archive itself.
  if (kClientSkin.zipPath.empty()) GTEST_SKIP() << "the client skin is not part of this build";
  std::string error;
  const auto archive = SkinArchive::Open(kClientSkin.zipPath, error);
  ASSERT_TRUE(archive) << error;
  EXPECT_EQ(archive->Resolve("SingleOCRView.xml"), "singleocrview.xml");
  EXPECT_EQ(archive->Resolve("main\\logo.png"), "main/logo.png");
  // The result keeps the entry's stored spelling, with its capitals in RadioBtn, and not the
  // normalised form used for matching.
  EXPECT_EQ(archive->Resolve("GLOBAL\\RadioBtn.PNG"), "global/RadioBtn.png");
  EXPECT_FALSE(archive->Resolve("main\\missing.png"));
}

INSTANTIATE_TEST_SUITE_P(Packages, SkinPackageTest, testing::Values(&kClientCase, &kUpdaterCase),
                         [](const testing::TestParamInfo<const PackageCase*>& info) {
                           // The label becomes the last part of each test's name, so it must be
                           // unique and hold only letters, digits or underscores.
                           return std::string(info.param->label);
                         });

}  // namespace
