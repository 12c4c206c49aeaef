# The files packed into the web bundle, relative to this folder.
set(web_files
  index.html
  assets/app.js
  assets/style.css)
