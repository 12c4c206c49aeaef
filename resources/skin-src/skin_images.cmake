# The skin's images made at build time, relative to the skin package's root.
# Drawn from <name>.svg in this folder to <name>.png.
set(skin_svg_images
  img/accel_detail_bk
  img/back_disabled
  img/back_hover
  img/back_normal
  img/clear_search
  img/close_hover
  img/close_normal
  img/default_head_normal
  img/icon_battlenet
  img/icon_ea
  img/icon_epic
  img/icon_purple
  img/icon_rockstar
  img/icon_steam
  img/icon_ubisoft
  img/icon_wegame
  img/menu_hover
  img/menu_normal
  img/min_hover
  img/min_normal
  img/not_login
  img/placeholder_bk
  img/search_hot_title
  img/search_more_right
  img/search_no_content_icon
  img/search_tag_free
  img/search_tag_limited)
# Made by make_stopping_accel.py with Debian's img2webp.
set(skin_script_images img/stopping_accel.webp)
