document.write('<h2>Welcome</h2>');
document.write('<p>Café fellowship after the late service – all are welcome!</p>');
