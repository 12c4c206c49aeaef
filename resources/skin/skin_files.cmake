# The files packed into the skin package, relative to this folder.
set(skin_files
  acc_detail.xml
  kvmainframe.xml
  kvtitlebar.xml
  multi_language.tsv
  style.xml)
