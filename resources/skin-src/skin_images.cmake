# The skin's images made at build time, relative to the skin package's root.
# Drawn from <name>.svg in this folder to <name>.png and, at twice the size, to
# enlarge200/<name>.png.
set(skin_svg_images
  img/about_text
  img/accel_anim_bk
  img/accel_anim_ring
  img/accel_detail_bk
  img/accel_report_thanks
  img/back_disabled
  img/back_hover
  img/back_normal
  img/banner_default
  img/banner_left
  img/banner_right
  img/clear_search
  img/close_hover
  img/close_normal
  img/default_head_normal
  img/free
  img/free_min
  img/game_item_bk
  img/game_item_bk_min
  img/game_item_placeholder
  img/icon_battlenet
  img/icon_browser
  img/icon_discord
  img/icon_ea
  img/icon_epic
  img/icon_node
  img/icon_pin
  img/icon_purple
  img/icon_remove
  img/icon_rockstar
  img/icon_steam
  img/icon_twitch
  img/icon_ubisoft
  img/icon_wegame
  img/icon_xbox
  img/limited_free
  img/limited_free_min
  img/login_dialog_bk
  img/logo
  img/menu_help
  img/menu_hover
  img/menu_logout
  img/menu_messages
  img/menu_normal
  img/menu_setting
  img/min_hover
  img/min_normal
  img/not_login
  img/option_checked
  img/option_normal
  img/placeholder_bk
  img/search_hot_title
  img/search_more_right
  img/search_no_content_icon
  img/search_tag_free
  img/search_tag_limited
  img/star1_gray
  img/star2_gray
  img/star3_gray
  img/star4_gray
  img/star5_gray
  img/steam_left_top
  img/switch_off
  img/switch_on
  img/update_decoration
  img/version_bg
  img/vip_entry)
# Made by make_<name>.py with Debian's img2webp.
set(skin_script_images img/flowing_border.webp img/stopping_accel.webp)
# Made by make_<group>_images.py, with the same, for each group: the rating stars ...
set(skin_report_images
  img/star1_emoji.webp
  img/star2_emoji.webp
  img/star3_emoji.webp
  img/star4_emoji.webp
  img/star5_emoji.webp)
# ... and the detail page's way from the computer to the server.
set(skin_detail_images
  img/detail_computer.webp
  img/detail_flowing_light.webp
  img/detail_router.webp
  img/detail_server.webp)
set(skin_image_groups report detail)
# Made by make_splash_frames.py: splash/00001.png .. splash/00033.png, listed where they are made.
