/*
 * Turns a layout, given as a resource name or as XML text, into a tree of controls. Create loads
 * the XML and hands it to a Builder, whose Document method walks it: Window attributes, fonts and
 * defaults go to the paint manager, and Control makes an element's control, sets its attributes
 * and recurses into its children. Include runs the same load and walk on another layout with the
 * same manager, callback, error string and depth counter. Elements are handled in document order,
 * so a Default element affects only controls built after it.
 */
#include "kit/ui/dialog_builder.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cwctype>
#include <functional>
#include <map>

#include "kit/ui/attributes.h"
#include "kit/ui/button.h"
#include "kit/ui/container.h"
#include "kit/ui/edit.h"
#include "kit/ui/gif_anim.h"
#include "kit/ui/label.h"
#include "kit/ui/list.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/progress.h"
#include "kit/win/encoding.h"

using namespace kitui;

namespace {

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Attr(const pugi::xml_node& node, const char* name) {
  return Utf8ToWide(node.attribute(name).as_string());
}

// A layout that includes itself is loaded eight times by Include, at depths 0 to 7, and the next
// attempt is refused.
constexpr int kMaxIncludeDepth = 8;

struct Builder {
  CPaintManagerUI* pm;
  IDialogBuilderCallback* callback;
  std::wstring* error;
  int depth = 0;

  // Without a manager only inline XML works, since a name is read through the manager's resources.
  // Leading white space makes inline XML count as a name, because only the first character is
  // tested.
  bool Load(const std::wstring& xml, pugi::xml_document& doc) {
    std::string text;
    if (!xml.empty() && xml[0] == L'<') {
      text = WideToUtf8(xml);
    } else if (!pm || !pm->ReadResource(xml, text)) {
      *error = L"layout not found: " + xml;
      return false;
    }
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result) {
      *error = L"layout " + (xml.size() > 64 ? xml.substr(0, 64) : xml) + L" is not valid XML: " +
               Utf8ToWide(result.description());
      return false;
    }
    return true;
  }

  // An included Window passes through here too, after the outer one, so its values are set later
  // on the same manager.
  void WindowAttributes(const pugi::xml_node& node) {
    if (!pm) return;
    for (const pugi::xml_attribute& a : node.attributes()) {
      std::wstring name = Lower(Utf8ToWide(a.name())), value = Utf8ToWide(a.value());
      if (name == L"size") {
        SIZE sz = ParseSize(value);
        pm->SetInitSize(sz.cx, sz.cy);
      } else if (name == L"caption") {
        pm->SetCaptionRect(ParseRect(value));
      } else if (name == L"roundcorner") {
        SIZE sz = ParseSize(value);
        pm->SetRoundCorner(sz.cx, sz.cy);
      } else if (name == L"showshadow") {
        pm->Shadow().show = value == L"true";
      } else if (name == L"shadowsize") {
        pm->Shadow().size = ParseInt(value);
      } else if (name == L"shadowdarkness") {
        pm->Shadow().darkness = ParseInt(value);
      } else if (name == L"shadowposition") {
        const SIZE offset = ParseSize(value);
        pm->Shadow().offset = {offset.cx, offset.cy};
      } else if (name == L"shadowcolor") {
        pm->Shadow().color = ParseColor(value);
      } else if (name == L"mininfo") {
        SIZE sz = ParseSize(value);
        pm->SetMinInfo(sz.cx, sz.cy);
      } else if (name == L"maxinfo") {
        SIZE sz = ParseSize(value);
        pm->SetMaxInfo(sz.cx, sz.cy);
      }
    }
  }

  // Font, Default, Image, Include and Style elements directly below a Window element.
  bool WindowItem(const pugi::xml_node& node, CControlUI* parent, CControlUI** root) {
    std::wstring cls = Lower(Utf8ToWide(node.name()));
    if (cls == L"font") {
      if (pm) {
        int id = node.attribute("id") ? node.attribute("id").as_int() : -1;
        pm->AddFont(id, Attr(node, "name"), node.attribute("size").as_int(12),
                    node.attribute("bold").as_bool(), node.attribute("underline").as_bool(),
                    node.attribute("italic").as_bool(), node.attribute("default").as_bool());
      }
      return true;
    }
    if (cls == L"default") {
      if (pm) pm->AddDefaultAttributeList(Attr(node, "name"), Attr(node, "value"));
      return true;
    }
    if (cls == L"image" || cls == L"style" || cls == L"multilanguage") return true;
    if (cls == L"include") {
      // The included tree becomes the root only if none was built before it; a later Include is
      // still run, so its fonts and defaults reach the manager.
      CControlUI* built = Include(node, parent);
      if (root && !*root) *root = built;
      return true;
    }
    return false;
  }

  CControlUI* Include(const pugi::xml_node& node, CControlUI* parent) {
    if (depth >= kMaxIncludeDepth) {
      *error = L"includes nest too deep at " + Attr(node, "source");
      return nullptr;
    }
    pugi::xml_document doc;
    if (!Load(Attr(node, "source"), doc)) return nullptr;
    ++depth;
    CControlUI* built = Document(doc, parent);
    --depth;
    return built;
  }

  // A document whose top element is not a Window is built as a single control tree, which lets an
  // included layout be a bare fragment.
  CControlUI* Document(const pugi::xml_document& doc, CControlUI* parent) {
    pugi::xml_node top = doc.document_element();
    if (!top) return nullptr;
    if (Lower(Utf8ToWide(top.name())) != L"window") return Control(top, parent);
    WindowAttributes(top);
    CControlUI* root = nullptr;
    for (pugi::xml_node child : top.children()) {
      if (child.type() != pugi::node_element) continue;
      if (WindowItem(child, parent, &root)) continue;
      // Once a root exists, further control elements are skipped; an unknown element gives null,
      // so the next one is tried.
      if (!root) root = Control(child, parent);
    }
    return root;
  }

  // Kit classes win over the callback, so a custom control cannot take over a kit name. The
  // callback gets the name in its original case.
  CControlUI* Make(const std::wstring& cls) {
    if (CControlUI* known = CDialogBuilder::CreateKnownControl(cls)) return known;
    if (callback) {
      const std::wstring original = cls;
      if (CControlUI* custom = callback->CreateControl(original.c_str())) return custom;
    }
    return nullptr;
  }

  CControlUI* Control(const pugi::xml_node& node, CControlUI* parent) {
    const std::wstring cls = Utf8ToWide(node.name());
    if (Lower(cls) == L"include") return Include(node, parent);
    CControlUI* control = Make(cls);
    if (!control) {
      std::fprintf(stderr, "kit/ui: unknown control <%s> skipped\n", node.name());
      return nullptr;
    }
    // The manager is set before any attribute, and with init false, as the control has no parent
    // or position yet.
    control->SetManager(pm, nullptr, false);
    if (pm) {
      std::wstring defaults = pm->GetDefaultAttributeList(cls);
      if (!defaults.empty()) control->ApplyAttributeList(defaults);
    }
    // The element's own attributes come after the defaults, so they have the last word. Names are
    // lowered because SetAttribute compares lower-case names; values keep their case.
    for (const pugi::xml_attribute& a : node.attributes())
      control->SetAttribute(Lower(Utf8ToWide(a.name())), Utf8ToWide(a.value()));
    auto* container = dynamic_cast<CContainerUI*>(control);
    if (container && pm && container->HasVScroll()) {
      std::wstring bar = pm->GetDefaultAttributeList(L"VScrollBar");
      if (!bar.empty()) container->SetAttribute(L"vscrollbarstyle", bar);
    }
    // Children are added before this control joins its parent, so the parent receives a finished
    // subtree. Elements below a control that is not a container are ignored.
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (container) Control(child, container);
    }
    if (auto* p = dynamic_cast<CContainerUI*>(parent)) {
      if (!p->Add(control)) {
        delete control;
        return nullptr;
      }
    }
    return control;
  }
};

}  // namespace

// Looks the lower-cased name up in a table built on the first call; each hit makes a new control
// that the caller owns. Keys must be lower case or they would never match.
CControlUI* CDialogBuilder::CreateKnownControl(const std::wstring& className) {
  static const std::map<std::wstring, std::function<CControlUI*()>> factories = {
      {L"control", [] { return new CControlUI(); }},
      {L"container", [] { return new CContainerUI(); }},
      {L"verticallayout", [] { return new CVerticalLayoutUI(); }},
      {L"horizontallayout", [] { return new CHorizontalLayoutUI(); }},
      {L"tablayout", [] { return new CTabLayoutUI(); }},
      {L"label", [] { return new CLabelUI(); }},
      {L"text", [] { return new CTextUI(); }},
      {L"button", [] { return new CButtonUI(); }},
      {L"option", [] { return new COptionUI(); }},
      {L"checkbox", [] { return new COptionUI(); }},
      {L"edit", [] { return new CEditUI(); }},
      {L"richedit", [] { return new CRichEditUI(); }},
      {L"list", [] { return new CListUI(); }},
      {L"listheader", [] { return new CListHeaderUI(); }},
      {L"listheaderitem", [] { return new CListHeaderItemUI(); }},
      {L"listcontainerelement", [] { return new CListContainerElementUI(); }},
      {L"progress", [] { return new CProgressUI(); }},
      {L"gifanim", [] { return new CGifAnimUI(); }},
  };
  auto it = factories.find(Lower(className));
  return it == factories.end() ? nullptr : it->second();
}

CControlUI* CDialogBuilder::Create(const std::wstring& xml, const wchar_t*, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  m_error.clear();
  Builder builder{manager, callback, &m_error};
  pugi::xml_document doc;
  if (!builder.Load(xml, doc)) return nullptr;
  CControlUI* root = builder.Document(doc, parent);
  // Load and Include leave their own messages; this one covers a layout that parsed but built
  // nothing, such as a Window with only fonts.
  if (!root && m_error.empty()) m_error = L"layout has no control: " + xml;
  return root;
}
