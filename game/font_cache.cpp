// The glyph-texture cache: the glyphs of each text group, owned until the group goes.
#include "engine/font_tex.h"
#include "game/act_game.h"

CFontTex* CACTGame::AddFontTex(CFontTex* texture, int32_t group) {
  FontTexGroups[group].push_back(texture);
  return texture;
}

void CACTGame::ReleaseFontTex(int32_t group) {
  auto found = FontTexGroups.find(group);
  if (found == FontTexGroups.end()) return;
  // Taken out of the map first, so that nothing reaches a group half deleted.
  std::vector<CFontTex*> textures = std::move(found->second);
  FontTexGroups.erase(found);
  for (CFontTex* texture : textures) delete texture;
}

void CACTGame::ReleaseAllFontTex() {
  std::vector<int32_t> groups;
  groups.reserve(FontTexGroups.size());
  for (const auto& entry : FontTexGroups) groups.push_back(entry.first);
  for (int32_t group : groups) ReleaseFontTex(group);
  FontTexGroups.clear();
}
