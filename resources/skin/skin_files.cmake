# The files packed into the skin package, relative to this folder.
set(skin_files
  acc_detail.xml
  accel_animation.xml
  accel_animation_min.xml
  float_accel_detail.xml
  float_accel_detail_min.xml
  float_go_accel.xml
  float_go_accel_min.xml
  gameitem_bk.xml
  gameitem_bk_min.xml
  gameitem_placeholder.xml
  kvmainframe.xml
  kvtitlebar.xml
  mainmenu.xml
  multi_language.tsv
  style.xml)
